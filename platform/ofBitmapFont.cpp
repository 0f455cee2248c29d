/*
 * Defines the bitmap text call with an empty body, so it draws nothing.
 */
#include "ofBitmapFont.h"

void ofDrawBitmapString(const std::string&, float, float) {}
