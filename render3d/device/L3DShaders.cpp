/*
 * Shader records free their Direct3D shader and leave the device's list on release; device is
 * cleared so that the destructor's call does not unlist the record again.
 */
#include "render3d/device/L3DShaders.h"

#include "render3d/device/L3DDevice.h"

using namespace platform::d3d9;

L3DVShader::~L3DVShader() { _Release(); }

void L3DVShader::_Release() {
    releaseRef(shader);
    if (device) {
        device->_RemoveVShader(this);
        device = nullptr;
    }
}

L3DPShader::~L3DPShader() { _Release(); }

void L3DPShader::_Release() {
    releaseRef(shader);
    if (device) {
        device->_RemovePShader(this);
        device = nullptr;
    }
}
