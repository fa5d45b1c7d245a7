#pragma once
// The natives of the field engine's context tables.
class ScriptObject;

namespace vor {

// The system context: the binary natives, directories, random numbers, ids, damage notifies,
// the camera's screen position, the base natives on any entity, the script-driven
// controllers, bullets and music.
void registerSystemNatives(const ScriptObject& table);
// The global context: the layered sprite natives, the engine core's global, switch, exit,
// frame-control and audio natives, and the field engine's own.
void registerGlobalNatives(const ScriptObject& table);
// The camera context: the main and map projections and views, and the map mode.
void registerCameraNatives(const ScriptObject& table);
// The map context: light, show and hide, back colour, events.
void registerMapNatives(const ScriptObject& table);
// The object context: the own object's identity, geometries, animations, shadow, decals,
// position, movement, receivers and collision part.
void registerObjectNatives(const ScriptObject& table);

// The system context's parts, in registration order.
void registerDirectoryNatives(const ScriptObject& table);
void registerPostEffectNatives(const ScriptObject& table);
void registerSceneNatives(const ScriptObject& table);
void registerEntityNatives(const ScriptObject& table);
void registerControllerNatives(const ScriptObject& table);
// Bullet types, motions, dynamic definitions, requests and the remove history.
void registerBulletNatives(const ScriptObject& table);
// The object context's dynamic attack.
void registerObjectAttackNatives(const ScriptObject& table);

}  // namespace vor
