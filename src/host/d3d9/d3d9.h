// The software graphics device in one include: the Direct3D object and its adapters, the device,
// its resources, and the test controls.
//
//   #include "host/d3d9/d3d9.h"
//   IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
//
// See direct3d.h, device.h, surface.h, texture.h, buffer.h and vertex_declaration.h for each part,
// d3dx9.h for the D3DX calls and d3d9_host.h for what tests can script.
// Thread contract: as each part says.
#pragma once

#include "host/d3d9/buffer.h"
#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/device.h"
#include "host/d3d9/direct3d.h"
#include "host/d3d9/surface.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/vertex_declaration.h"
