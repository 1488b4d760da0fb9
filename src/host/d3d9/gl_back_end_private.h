// The GL back end's own records, shared by its source files only (gl_back_end.cpp: context,
// resources, states and draws; gl_shader.cpp: programs).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include "host/d3d9/gl_back_end.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct D3D9ShaderProgram;

// How a Direct3D format lives in GL: upload format and type, or `decode` (the front end's codec
// turns it into floats), and the channel swizzle that makes missing channels read as Direct3D reads
// them.
struct D3D9GLFormat
{
    GLenum internal = GL_RGBA32F;
    GLenum format = GL_RGBA;
    GLenum type = GL_FLOAT;
    std::uint32_t bytesPerTexel = 16;
    bool compressed = false;
    bool decode = true;
    bool depth = false;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// One texture (all its faces and levels) or one free-standing surface.
struct D3D9GLImage
{
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    D3D9GLFormat format;
    std::uint32_t levels = 1;
    std::uint32_t faces = 1;
    std::vector<std::uint64_t> uploaded; // per face * levels + level: the store revision GL holds
    std::vector<std::uint8_t> glNewer;   // GL drew there since memory was last in step
    bool allocated = false;
    bool tooLarge = false; // past what GL holds: no storage, never uploaded
};

struct D3D9GLBuffer
{
    GLuint name = 0;
    std::uint64_t uploaded = 0;
};

// Where one class of constant registers lands in a translated program's uniform array.
struct D3D9GLUniformMap
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // (first register, count), in array order
    std::uint32_t elements = 0;
};

struct D3D9GLShader
{
    bool vertex = false;
    std::string name;
    std::string glsl;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> attributeUsage; // (usage, index) per attribute
    std::vector<std::string> attributeNames;
    D3D9GLUniformMap floats;
    D3D9GLUniformMap ints;
    D3D9GLUniformMap bools;
    std::vector<std::pair<std::uint32_t, int>> samplers; // (register, 0 2D / 1 cube / 2 volume)
    std::vector<std::string> samplerNames;
};

struct D3D9GLProgram
{
    GLuint name = 0;
    bool failed = false;
    std::vector<GLint> attributeLocations; // per vertex-shader attribute
    GLint floatLocation[2] = {-1, -1};     // vertex, pixel
    GLint intLocation[2] = {-1, -1};
    GLint boolLocation[2] = {-1, -1};
    GLint fixupLocation = -1;
    std::uint32_t fixupWidth = 0; // the viewport the shift was set for
    std::uint32_t fixupHeight = 0;
    std::vector<float> lastFloats[2];
    std::vector<GLint> lastInts[2];
    std::vector<GLint> lastBools[2];
};

// Translates a program to GLSL with MojoShader; false with `error` naming the program.
bool D3D9GLShader_Translate(const D3D9ShaderProgram& program, bool vertex, D3D9GLShader* out, std::string* error);
// Compiles and links a vertex and pixel translation; false with `error` (the compiler's log).
bool D3D9GLProgram_Link(const D3D9GLShader& vs, const D3D9GLShader& ps, D3D9GLProgram* out, std::string* error);
// A short name of a program for messages: kind, model and a hash of its words.
std::string D3D9GLShader_Describe(const D3D9ShaderProgram& program);
