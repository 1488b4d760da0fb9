// Programs of the GL back end: a program's instruction tokens and constant table become a Direct3D 9
// token stream, MojoShader translates it to GLSL, and GL compiles and links the pair.
#include "host/d3d9/gl_back_end_private.h"
#include "host/d3d9/shader_program.h"

#include <cstdio>
#include <cstring>
#include <mojoshader/mojoshader.h>

namespace gl_shader_cpp
{

constexpr std::uint32_t kCommentToken = 0xFFFE;
constexpr std::uint32_t kConstantTableTag = 0x42415443; // "CTAB"
// The Direct3D constant table's records: the header, one record per constant, one type record each.
constexpr std::uint32_t kTableHeaderBytes = 28;
constexpr std::uint32_t kConstantInfoBytes = 20;
constexpr std::uint32_t kTypeInfoBytes = 16;

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    std::memcpy(out.data() + at, &v, 4);
}
void PutHalf(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    std::memcpy(out.data() + at, &v, 2);
}
std::uint32_t AddString(std::vector<std::uint8_t>& out, const char* text)
{
    const std::uint32_t at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), text, text + std::strlen(text) + 1);
    return at;
}

// The program's constant table in the layout Direct3D compilers put into a comment block, which is
// where MojoShader reads constant names and array extents (it needs them for relative addressing).
std::vector<std::uint8_t> ConstantTable(const D3D9ShaderProgram& program)
{
    std::vector<D3D9ShaderConstant> constants;
    const char* creator = nullptr;
    if (FAILED(D3D9ShaderProgram_Constants(program, &constants, &creator)) || constants.empty())
        return {};
    const std::uint32_t count = static_cast<std::uint32_t>(constants.size());
    const std::uint32_t infoAt = kTableHeaderBytes;
    const std::uint32_t typeAt = infoAt + count * kConstantInfoBytes;
    std::vector<std::uint8_t> table(typeAt + count * kTypeInfoBytes, 0);
    const std::uint32_t major = (program.version >> 8) & 0xFF;
    const std::uint32_t minor = program.version & 0xFF;
    char target[16];
    std::snprintf(target, sizeof target, "%s_%u_%u", program.IsVertex() ? "vs" : "ps", major, minor);
    PutWord(table, 0, kTableHeaderBytes);
    PutWord(table, 4, AddString(table, creator));
    PutWord(table, 8, program.version);
    PutWord(table, 12, count);
    PutWord(table, 16, infoAt);
    PutWord(table, 20, 0);
    PutWord(table, 24, AddString(table, target));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const D3D9ShaderConstant& c = constants[i];
        const std::size_t info = infoAt + i * kConstantInfoBytes;
        const std::size_t type = typeAt + i * kTypeInfoBytes;
        PutWord(table, info, AddString(table, c.name));
        PutHalf(table, info + 4, c.registerSet);
        PutHalf(table, info + 6, c.registerIndex);
        PutHalf(table, info + 8, c.registerCount);
        PutWord(table, info + 12, static_cast<std::uint32_t>(type));
        PutWord(table, info + 16, 0);
        PutHalf(table, type, c.parameterClass);
        PutHalf(table, type + 2, c.parameterType);
        PutHalf(table, type + 4, c.rows);
        PutHalf(table, type + 6, c.columns);
        PutHalf(table, type + 8, c.elements);
    }
    while (table.size() % 4)
        table.push_back(0);
    return table;
}

// version, constant-table comment, the instruction tokens, end token.
bool TokenStream(const D3D9ShaderProgram& program, std::vector<std::uint32_t>* tokens, std::string* why)
{
    if (!program.code.data || program.code.size <= 4)
    {
        *why = "the program carries no instructions";
        return false;
    }
    tokens->clear();
    tokens->push_back(program.version);
    const std::vector<std::uint8_t> table = ConstantTable(program);
    if (!table.empty())
    {
        const std::uint32_t words = static_cast<std::uint32_t>(table.size() / 4 + 1);
        if (words > 0x7FFF)
        {
            *why = "the constant table is too large for a comment block";
            return false;
        }
        tokens->push_back(kCommentToken | words << 16);
        tokens->push_back(kConstantTableTag);
        const std::size_t at = tokens->size();
        tokens->resize(at + table.size() / 4);
        std::memcpy(tokens->data() + at, table.data(), table.size());
    }
    const std::size_t codeWords = (program.code.size - 4) / 4;
    const std::size_t at = tokens->size();
    tokens->resize(at + codeWords);
    std::memcpy(tokens->data() + at, program.code.data + 4, codeWords * 4);
    if (tokens->back() != kD3D9ShaderEndToken)
        tokens->push_back(kD3D9ShaderEndToken);
    return true;
}

void MapUniform(D3D9GLUniformMap& map, const MOJOSHADER_uniform& u)
{
    const std::uint32_t count = u.array_count > 0 ? static_cast<std::uint32_t>(u.array_count) : 1;
    map.runs.emplace_back(static_cast<std::uint32_t>(u.index), count);
    map.elements += count;
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

bool CompileStage(GLenum stage, const std::string& source, GLuint* out, std::string* error)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        *error = log;
        glDeleteShader(shader);
        return false;
    }
    *out = shader;
    return true;
}

} // namespace gl_shader_cpp

std::string D3D9GLShader_Describe(const D3D9ShaderProgram& program)
{
    char text[96];
    const std::uint8_t* code = program.code.data;
    std::snprintf(text, sizeof text, "%s_%u_%u program #%08x", program.IsVertex() ? "vs" : "ps",
                  (program.version >> 8) & 0xFF, program.version & 0xFF,
                  code ? gl_shader_cpp::Hash(code, program.code.size) : 0u);
    std::string name = text;
    std::vector<D3D9ShaderConstant> constants;
    const char* creator = nullptr;
    if (SUCCEEDED(D3D9ShaderProgram_Constants(program, &constants, &creator)) && !constants.empty())
    {
        name += " (";
        for (std::size_t i = 0; i < constants.size() && i < 3; ++i)
            name += (i ? ", " : "") + std::string(constants[i].name);
        name += constants.size() > 3 ? ", ...)" : ")";
    }
    return name;
}

bool D3D9GLShader_Translate(const D3D9ShaderProgram& program, bool vertex, D3D9GLShader* out, std::string* error)
{
    const std::string name = D3D9GLShader_Describe(program);
    std::vector<std::uint32_t> tokens;
    std::string why;
    if (!gl_shader_cpp::TokenStream(program, &tokens, &why))
    {
        *error = name + ": " + why;
        return false;
    }
    const MOJOSHADER_parseData* parsed = MOJOSHADER_parse(
        MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(tokens.data()),
        static_cast<unsigned int>(tokens.size() * 4), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    if (parsed->error_count > 0)
    {
        *error = name + ": MojoShader cannot translate it: " + parsed->errors[0].error;
        if (parsed->errors[0].error_position >= 0)
            *error += " (at byte " + std::to_string(parsed->errors[0].error_position) + " of the token stream)";
        MOJOSHADER_freeParseData(parsed);
        return false;
    }
    if ((parsed->shader_type == MOJOSHADER_TYPE_VERTEX) != vertex)
    {
        *error = name + ": MojoShader read a program of the other kind";
        MOJOSHADER_freeParseData(parsed);
        return false;
    }
    D3D9GLShader shader;
    shader.vertex = vertex;
    shader.name = name;
    shader.glsl.assign(parsed->output, static_cast<std::size_t>(parsed->output_len));
    // The vertex program's own main is wrapped, so the position can take the half-pixel shift.
    const std::size_t mainAt = shader.glsl.find("void main()");
    if (vertex && mainAt == std::string::npos)
    {
        *error = name + ": MojoShader's GLSL has no main function";
        MOJOSHADER_freeParseData(parsed);
        return false;
    }
    if (vertex)
        shader.glsl.replace(mainAt, 11, "void halvane_shader_main()");
    if (vertex)
        shader.glsl += "uniform vec4 halvane_pos_fixup;\n"
                       "void main()\n{\n\thalvane_shader_main();\n"
                       "\tgl_Position.xy += halvane_pos_fixup.xy * gl_Position.w;\n}\n";
    for (int i = 0; i < parsed->attribute_count && vertex; ++i)
    {
        const MOJOSHADER_attribute& a = parsed->attributes[i];
        shader.attributeUsage.emplace_back(static_cast<std::uint32_t>(a.usage), static_cast<std::uint32_t>(a.index));
        shader.attributeNames.emplace_back(a.name);
    }
    for (int i = 0; i < parsed->uniform_count; ++i)
    {
        const MOJOSHADER_uniform& u = parsed->uniforms[i];
        if (u.type == MOJOSHADER_UNIFORM_FLOAT)
            gl_shader_cpp::MapUniform(shader.floats, u);
        else if (u.type == MOJOSHADER_UNIFORM_INT)
            gl_shader_cpp::MapUniform(shader.ints, u);
        else if (u.type == MOJOSHADER_UNIFORM_BOOL)
            gl_shader_cpp::MapUniform(shader.bools, u);
    }
    for (int i = 0; i < parsed->sampler_count; ++i)
    {
        const MOJOSHADER_sampler& s = parsed->samplers[i];
        shader.samplers.emplace_back(static_cast<std::uint32_t>(s.index), static_cast<int>(s.type));
        shader.samplerNames.emplace_back(s.name);
    }
    MOJOSHADER_freeParseData(parsed);
    *out = std::move(shader);
    return true;
}

bool D3D9GLProgram_Link(const D3D9GLShader& vs, const D3D9GLShader& ps, D3D9GLProgram* out, std::string* error)
{
    GLuint stages[2] = {0, 0};
    if (!gl_shader_cpp::CompileStage(GL_VERTEX_SHADER, vs.glsl, &stages[0], error))
    {
        *error = vs.name + ": GLSL does not compile: " + *error;
        return false;
    }
    if (!gl_shader_cpp::CompileStage(GL_FRAGMENT_SHADER, ps.glsl, &stages[1], error))
    {
        *error = ps.name + ": GLSL does not compile: " + *error;
        glDeleteShader(stages[0]);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, stages[0]);
    glAttachShader(program, stages[1]);
    glLinkProgram(program);
    glDeleteShader(stages[0]);
    glDeleteShader(stages[1]);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        *error = vs.name + " with " + ps.name + ": GLSL does not link: " + log;
        glDeleteProgram(program);
        return false;
    }
    D3D9GLProgram linked;
    linked.name = program;
    for (const std::string& attribute : vs.attributeNames)
        linked.attributeLocations.push_back(glGetAttribLocation(program, attribute.c_str()));
    linked.floatLocation[0] = glGetUniformLocation(program, "vs_uniforms_vec4");
    linked.floatLocation[1] = glGetUniformLocation(program, "ps_uniforms_vec4");
    linked.intLocation[0] = glGetUniformLocation(program, "vs_uniforms_ivec4");
    linked.intLocation[1] = glGetUniformLocation(program, "ps_uniforms_ivec4");
    linked.boolLocation[0] = glGetUniformLocation(program, "vs_uniforms_bool");
    linked.boolLocation[1] = glGetUniformLocation(program, "ps_uniforms_bool");
    linked.fixupLocation = glGetUniformLocation(program, "halvane_pos_fixup");
    glUseProgram(program);
    // Pixel samplers take texture units 0-15, vertex samplers 16-19.
    for (std::size_t i = 0; i < ps.samplers.size(); ++i)
        glUniform1i(glGetUniformLocation(program, ps.samplerNames[i].c_str()),
                    static_cast<GLint>(ps.samplers[i].first));
    for (std::size_t i = 0; i < vs.samplers.size(); ++i)
        glUniform1i(glGetUniformLocation(program, vs.samplerNames[i].c_str()),
                    static_cast<GLint>(16 + vs.samplers[i].first));
    *out = std::move(linked);
    return true;
}
