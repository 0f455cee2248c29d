#pragma once

// Everything an application of this platform uses.
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofPoint.h"
#include "ofReporter.h"
#include "ofStandardOutput.h"
#include "ofUtils.h"
