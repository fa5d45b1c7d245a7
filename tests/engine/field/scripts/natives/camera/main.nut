// The camera script for the native tests: it publishes a share value while it starts (as the
// current entity), and its functions say what it sees and drive the camera natives.
function init() { baseSetShareVar(0, "camera"); }
function sees() {
    try {
        getroottable()[name];
        return true;
    } catch (e) {
        return false;
    }
}
function ortho() { cameraSetOrthographic(10.0, 2.0, 1.0, 100.0); }
function mapOrtho() { cameraSetMapOrthographic(10.0, 2.0, 1.0, 100.0); }
function mapMode() { cameraSetMapMode(true); }
function screenPos() { local p = cameraCalcScreenPos(Vec3(3, 4, -10)); return [p.x, p.y, p.z]; }
