// A Direct3D 9 game that draws shadow maps, reflections and the like: scenes
// of its own into render-target textures, before the scene of the back
// buffer. Nothing but the game's own clearing may be in those textures.
//
//   texture_scene_count = 2;                       // --texture-scenes 2
//   render_texture_scenes(device);                 // each frame, first
//   report_texture_scenes(device);                 // "texture-scenes <clean|drawn>"
#pragma once

struct IDirect3DDevice9;

// How many texture scenes each frame draws; 0 for none.
extern int texture_scene_count;

// One scene per texture, each cleared to its colour; render target 0 is the
// back buffer again afterwards. The textures are made on first use.
void render_texture_scenes(IDirect3DDevice9* device);

// Lets go of the textures, before their device is reset or released.
void release_texture_scenes();

// "texture-scenes clean" when every texture holds only its colour, "drawn"
// when something else was drawn into one; nothing without texture scenes.
void report_texture_scenes(IDirect3DDevice9* device);
