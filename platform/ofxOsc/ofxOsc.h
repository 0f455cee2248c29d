#pragma once

#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
