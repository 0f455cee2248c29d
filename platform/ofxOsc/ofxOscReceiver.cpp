#include "ofxOscReceiver.h"

ofxOscReceiver::~ofxOscReceiver() {}
void ofxOscReceiver::setup(int) {}
bool ofxOscReceiver::hasWaitingMessages() { return false; }
bool ofxOscReceiver::getNextMessage(ofxOscMessage*) { return false; }
