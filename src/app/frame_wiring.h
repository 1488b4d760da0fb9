// Joins the frame loop to the subsystems linked into the program: the input layer's polls and input
// manager; the graphics device's lost flag, shader clock and constant cache; the resource loader's
// drain and time budget; the built-in textures' creation in the texture table and their place in the
// worker start and stop; and the phases' pause test. The device's per-frame reset, frame interval,
// present and 2D drawing, and the sequence, game-state, UI and save-data services join as their
// subsystems land (app/frame_services.h).
//
//   FrameWiring_Install();   // start-up, before Workers_Start and the first frame
//
// Thread contract: main thread, before the first frame.
#pragma once

// Fills the frame services (app/frame_services.h) and installs the core runtime's hooks.
void FrameWiring_Install();
