#include "ofxOscMessage.h"

ofxOscArgType ofxOscMessage::getArgType(int) const { return OFXOSC_TYPE_NONE; }
std::int32_t ofxOscMessage::getArgAsInt32(int) const { return 0; }
float ofxOscMessage::getArgAsFloat(int) const { return 0; }
std::string ofxOscMessage::getArgAsString(int) const { return ""; }
void ofxOscMessage::setRemoteEndpoint(const std::string& ip, int port) {
    remoteIp = ip;
    remotePort = port;
}
void ofxOscMessage::addIntArg(std::int32_t) {}
void ofxOscMessage::addFloatArg(float) {}
void ofxOscMessage::addStringArg(const std::string&) {}
void ofxOscMessage::copy(const ofxOscMessage&) {}
