// Turns the module class register (module_classes.txt) into the sources of src/entity/register/:
// the identity constants and attach keys, one class definition per class, the typed getters and the
// register tables that the tests walk.
//
//   halvane-entity-register <register file> <output folder>           writes the four files
//   halvane-entity-register --check <register file> <output folder>   exit 1 when a file differs
//
// The register is checked first: ids unique within a family, every base known, depths one below the
// base's, getters naming known classes under one of their keys. Any fault stops the generator with a
// message naming the line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct ClassRow
{
    int line = 0;
    bool sub = false;
    int id = 0;
    std::string name; // as in the register ("EntityModule?", "#35")
    std::string base; // "-" for a root
    int depth = 0;
    int key = -1;
    int secondKey = -1;
    std::string external; // header of a hand-written class
    // A class of virtual operations that the generated class also derives from, and its header.
    std::string operations;
    std::string operationsHeader;
};

struct GetterRow
{
    int line = 0;
    bool sub = false;
    std::string function;
    std::string className; // "-" for an id without a class
    int key = -1;          // -1: the caller gives the key
};

struct Register
{
    std::vector<ClassRow> classes;
    std::vector<GetterRow> getters;
};

std::string g_registerPath = "module_classes.txt";

[[noreturn]] void Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: %s\n", g_registerPath.c_str(), line, what.c_str());
    std::exit(2);
}

int ParseNumber(int line, const std::string& text)
{
    if (text == "-")
    {
        return -1;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 0xFFFF)
    {
        Fail(line, "not a number: " + text);
    }
    return static_cast<int>(value);
}

bool ParseFamily(int line, const std::string& text)
{
    if (text == "module")
    {
        return false;
    }
    if (text == "submodule")
    {
        return true;
    }
    Fail(line, "family must be module or submodule: " + text);
}

// The C++ name of a register name.
std::string CppName(const std::string& name)
{
    if (name == "EntityModule?")
    {
        return "EntityModule";
    }
    if (name == "EntitySubModule?")
    {
        return "EntitySubModule";
    }
    if (!name.empty() && name[0] == '#')
    {
        return "SubModuleLevel" + name.substr(1);
    }
    return name;
}

bool IsFramework(const std::string& name)
{
    return name == "EntityModule?" || name == "AutomataModule" || name == "EntitySubModule?";
}

bool IsAbstract(const ClassRow& row)
{
    return !row.name.empty() && row.name[0] == '#';
}

Register Read(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    Register reg;
    std::map<std::string, std::string> externals;
    std::map<std::string, std::pair<std::string, std::string>> operations;
    std::string text;
    int line = 0;
    while (std::getline(in, text))
    {
        line += 1;
        if (text.empty() || text[0] == '#')
        {
            continue;
        }
        std::istringstream fields(text);
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
        {
            f.push_back(word);
        }
        if (f[0] == "class")
        {
            if (f.size() != 8)
            {
                Fail(line, "a class line has 8 fields");
            }
            ClassRow row;
            row.line = line;
            row.sub = ParseFamily(line, f[1]);
            row.id = ParseNumber(line, f[2]);
            row.name = f[3];
            row.base = f[4];
            row.depth = ParseNumber(line, f[5]);
            row.key = ParseNumber(line, f[6]);
            row.secondKey = ParseNumber(line, f[7]);
            if (row.id < 0 || row.depth < 0)
            {
                Fail(line, "a class needs an id and a depth");
            }
            reg.classes.push_back(row);
        }
        else if (f[0] == "getter")
        {
            if (f.size() != 5)
            {
                Fail(line, "a getter line has 5 fields");
            }
            GetterRow row;
            row.line = line;
            row.sub = ParseFamily(line, f[1]);
            row.function = f[2];
            row.className = f[3];
            row.key = f[4] == "caller" ? -1 : ParseNumber(line, f[4]);
            if (f[4] != "caller" && row.key < 0)
            {
                Fail(line, "a getter needs a key or \"caller\"");
            }
            reg.getters.push_back(row);
        }
        else if (f[0] == "external")
        {
            if (f.size() != 3)
            {
                Fail(line, "an external line has 3 fields");
            }
            externals[f[1]] = f[2];
        }
        else if (f[0] == "operations")
        {
            if (f.size() != 4)
            {
                Fail(line, "an operations line has 4 fields");
            }
            operations[f[1]] = {f[2], f[3]};
        }
        else
        {
            Fail(line, "unknown line kind: " + f[0]);
        }
    }
    for (ClassRow& row : reg.classes)
    {
        auto it = externals.find(row.name);
        if (it != externals.end())
        {
            row.external = it->second;
            externals.erase(it);
        }
    }
    if (!externals.empty())
    {
        Fail(line, "external class not in the register: " + externals.begin()->first);
    }
    for (ClassRow& row : reg.classes)
    {
        auto it = operations.find(row.name);
        if (it != operations.end())
        {
            row.operations = it->second.first;
            row.operationsHeader = it->second.second;
            operations.erase(it);
        }
    }
    if (!operations.empty())
    {
        Fail(line, "operations of a class not in the register: " + operations.begin()->first);
    }
    return reg;
}

// Checks the register and orders each family so that every base comes before its classes.
std::vector<const ClassRow*> Validate(const Register& reg, bool sub)
{
    std::map<std::string, const ClassRow*> byName;
    std::set<int> ids;
    for (const ClassRow& row : reg.classes)
    {
        if (row.sub != sub)
        {
            continue;
        }
        if (!byName.emplace(row.name, &row).second)
        {
            Fail(row.line, "class named twice: " + row.name);
        }
        if (!ids.insert(row.id).second)
        {
            Fail(row.line, "type id used twice in its family: " + std::to_string(row.id));
        }
        if (IsAbstract(row) && row.name != "#" + std::to_string(row.id))
        {
            Fail(row.line, "an abstract level is named by its id");
        }
    }
    std::vector<const ClassRow*> order;
    std::set<std::string> placed;
    std::vector<std::string> stack;
    for (const ClassRow& row : reg.classes)
    {
        if (row.sub != sub)
        {
            continue;
        }
        // Walk up to the first placed base, then place the chain from the top down.
        std::vector<const ClassRow*> chain;
        for (const ClassRow* at = &row; at != nullptr && !placed.count(at->name);)
        {
            chain.push_back(at);
            if (chain.size() > 64)
            {
                Fail(row.line, "base chain does not end: " + row.name);
            }
            if (at->base == "-")
            {
                if (at->depth != 0)
                {
                    Fail(at->line, "a root has depth 0");
                }
                break;
            }
            auto base = byName.find(at->base);
            if (base == byName.end())
            {
                Fail(at->line, "unknown base " + at->base);
            }
            if (base->second->depth + 1 != at->depth)
            {
                Fail(at->line, at->name + " must lie one level below " + at->base);
            }
            at = base->second;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            placed.insert((*it)->name);
            order.push_back(*it);
        }
    }
    for (const ClassRow* row : order)
    {
        // A hand-written class includes its base's header; a generated base would include it back.
        if (!row->external.empty() && row->base != "-" && !IsFramework(row->base) &&
            byName[row->base]->external.empty())
        {
            Fail(row->line, "hand-written class " + row->name + " needs a hand-written or framework base");
        }
    }
    for (const GetterRow& getter : reg.getters)
    {
        if (getter.sub != sub)
        {
            continue;
        }
        if (getter.className == "-")
        {
            if (getter.key < 0 || ids.count(getter.key))
            {
                Fail(getter.line, "a getter without a class tests an id that no class has");
            }
            continue;
        }
        auto cls = byName.find(getter.className);
        if (cls == byName.end())
        {
            Fail(getter.line, "getter of an unknown class " + getter.className);
        }
        if (getter.key >= 0 && getter.key != cls->second->key && getter.key != cls->second->secondKey)
        {
            Fail(getter.line, "getter key is not a key of " + getter.className);
        }
    }
    return order;
}

const char* kBanner = "// Generated by tools/entity_register from tools/entity_register/module_classes.txt; edit that\n"
                      "// file and rebuild the target regenerate_entity_register instead of this one.\n";

std::string IdsHeader(const std::vector<const ClassRow*>& modules, const std::vector<const ClassRow*>& subs)
{
    std::ostringstream o;
    o << kBanner;
    o << "//\n"
         "// Identity constants of every module and sub-module class: the type id, the depth below the\n"
         "// root, the key under which instances are attached (and a second key where a class is also\n"
         "// attached under its own id), and the register tables that list them.\n"
         "#pragma once\n\n#include <cstdint>\n\n";
    o << "struct RegisterClassInfo\n{\n    std::int32_t id;\n    const char* name;\n    std::int32_t depth;\n"
         "    std::int32_t baseId; // -1 for a root\n    std::int32_t key;    // -1 when no code attaches it\n"
         "    std::int32_t secondKey;\n    bool abstractLevel; // an id accepted as a base without a class\n};\n\n";
    auto emit = [&o](const char* space, const std::vector<const ClassRow*>& rows, auto value, bool keyed)
    {
        o << "namespace " << space << "\n{\n";
        for (const ClassRow* row : rows)
        {
            const int v = value(*row);
            if (keyed && v < 0)
            {
                continue;
            }
            o << "inline constexpr std::int32_t " << CppName(row->name) << " = " << v << ";\n";
        }
        o << "} // namespace " << space << "\n\n";
    };
    auto id = [](const ClassRow& r) { return r.id; };
    auto depth = [](const ClassRow& r) { return r.depth; };
    auto key = [](const ClassRow& r) { return r.key; };
    auto second = [](const ClassRow& r) { return r.secondKey; };
    emit("ModuleId", modules, id, false);
    emit("ModuleDepth", modules, depth, false);
    emit("ModuleKey", modules, key, true);
    emit("ModuleSecondKey", modules, second, true);
    emit("SubModuleId", subs, id, false);
    emit("SubModuleDepth", subs, depth, false);
    emit("SubModuleKey", subs, key, true);
    int moduleClasses = 0;
    int subClasses = 0;
    for (const ClassRow* row : subs)
    {
        subClasses += IsAbstract(*row) ? 0 : 1;
    }
    moduleClasses = static_cast<int>(modules.size());
    o << "inline constexpr int kModuleRegisterRows = " << modules.size() << ";\n";
    o << "inline constexpr int kSubModuleRegisterRows = " << subs.size() << ";\n";
    o << "inline constexpr int kModuleClassCount = " << moduleClasses << ";\n";
    o << "inline constexpr int kSubModuleClassCount = " << subClasses << ";\n";
    o << "extern const RegisterClassInfo kModuleRegister[kModuleRegisterRows];\n";
    o << "extern const RegisterClassInfo kSubModuleRegister[kSubModuleRegisterRows];\n";
    return o.str();
}

std::string TableSource(const std::vector<const ClassRow*>& modules, const std::vector<const ClassRow*>& subs)
{
    std::ostringstream o;
    o << kBanner << "#include \"entity/register/module_class_ids.h\"\n\n// clang-format off\n";
    auto emit = [&o](const char* name, const char* count, const std::vector<const ClassRow*>& rows)
    {
        std::map<std::string, int> ids;
        for (const ClassRow* row : rows)
        {
            ids[row->name] = row->id;
        }
        o << "const RegisterClassInfo " << name << "[" << count << "] = {\n";
        for (const ClassRow* row : rows)
        {
            const int base = row->base == "-" ? -1 : ids[row->base];
            o << "    {" << row->id << ", \"" << row->name << "\", " << row->depth << ", " << base << ", " << row->key
              << ", " << row->secondKey << ", " << (IsAbstract(*row) ? "true" : "false") << "},\n";
        }
        o << "};\n";
    };
    emit("kModuleRegister", "kModuleRegisterRows", modules);
    emit("kSubModuleRegister", "kSubModuleRegisterRows", subs);
    o << "// clang-format on\n";
    return o.str();
}

std::string ClassesHeader(const std::vector<const ClassRow*>& modules, const std::vector<const ClassRow*>& subs)
{
    std::ostringstream o;
    o << kBanner;
    o << "//\n"
         "// The module and sub-module classes that carry nothing but their identity yet. A class that gains\n"
         "// members moves to a header of its own and is marked external in the register; its identity keeps\n"
         "// coming from the register through HALVANE_MODULE_CLASS / HALVANE_SUBMODULE_CLASS.\n"
         "#pragma once\n\n#include \"entity/entity_module.h\"\n#include \"entity/register/module_class_ids.h\"\n";
    // Hand-written classes that generated classes derive from.
    std::set<std::string> externalHeaders;
    std::map<std::string, const ClassRow*> byName;
    for (const auto* rows : {&modules, &subs})
    {
        for (const ClassRow* row : *rows)
        {
            byName[(row->sub ? "s:" : "m:") + row->name] = row;
        }
    }
    for (const auto* rows : {&modules, &subs})
    {
        for (const ClassRow* row : *rows)
        {
            if (!row->operationsHeader.empty() && row->external.empty())
            {
                externalHeaders.insert(row->operationsHeader);
            }
            if (!row->external.empty() || row->base == "-")
            {
                continue;
            }
            const ClassRow* base = byName[(row->sub ? "s:" : "m:") + row->base];
            if (!base->external.empty())
            {
                externalHeaders.insert(base->external);
            }
        }
    }
    for (const std::string& header : externalHeaders)
    {
        o << "#include \"" << header << "\"\n";
    }
    o << "\nstatic_assert(AutomataModule::kTypeId == ModuleId::AutomataModule, \"the framework follows the "
         "register\");\n";
    o << "static_assert(AutomataModule::kTypeDepth == ModuleDepth::AutomataModule, \"the framework follows the "
         "register\");\n";
    for (const auto* rows : {&modules, &subs})
    {
        for (const ClassRow* row : *rows)
        {
            if (IsFramework(row->name) || !row->external.empty())
            {
                continue;
            }
            const std::string name = CppName(row->name);
            const std::string base = CppName(row->base);
            o << "\nclass " << name << " : public " << base;
            if (!row->operations.empty())
            {
                o << ", public " << row->operations;
            }
            o << "\n{\n";
            if (IsAbstract(*row))
            {
                o << "    HALVANE_IDENTITY_SLOTS(" << name << ", " << base << ", " << row->id << ", " << row->depth
                  << ")\n\nprotected:\n    " << name << "() = default;\n";
            }
            else
            {
                o << "    " << (row->sub ? "HALVANE_SUBMODULE_CLASS(" : "HALVANE_MODULE_CLASS(") << name << ", " << base
                  << ")\n";
            }
            o << "};\n";
        }
    }
    return o.str();
}

std::string GettersHeader(const Register& reg)
{
    std::set<std::string> externalHeaders;
    std::map<std::string, const ClassRow*> byName;
    for (const ClassRow& row : reg.classes)
    {
        byName[(row.sub ? "s:" : "m:") + row.name] = &row;
        if (!row.external.empty())
        {
            externalHeaders.insert(row.external);
        }
    }
    std::ostringstream o;
    o << kBanner;
    o << "//\n"
         "// The typed getters. Entity_Get<class> looks the class's key up in the entity's module map and\n"
         "// answers the module when its IsKindOf accepts the class's id; the sub-module getters do the same\n"
         "// in a module's sub-module map (null without a map, which is then not touched). No lock: they serve\n"
         "// the entity's own update, its modules and the AI chips of the same entity.\n"
         "#pragma once\n\n#include \"entity/entity.h\"\n#include \"entity/register/module_classes.h\"\n";
    for (const std::string& header : externalHeaders)
    {
        o << "#include \"" << header << "\"\n";
    }
    o << "\n"
         "template <class Module>\n"
         "inline Module* Entity_GetModuleOfClass(const Entity* entity, std::int32_t key, std::int32_t id)\n"
         "{\n"
         "    if (entity == nullptr)\n"
         "    {\n"
         "        return nullptr;\n"
         "    }\n"
         "    EntityModule* module = Entity_FindModule(entity, key);\n"
         "    return module != nullptr && module->IsKindOf(id) ? static_cast<Module*>(module) : nullptr;\n"
         "}\n\n"
         "template <class SubModule>\n"
         "inline SubModule* Module_GetSubModuleOfClass(const EntityModule* module, std::uint32_t key, std::int32_t "
         "id)\n"
         "{\n"
         "    EntitySubModule* subModule = Module_FindSubModule(module, key);\n"
         "    return subModule != nullptr && subModule->IsKindOf(id) ? static_cast<SubModule*>(subModule) : nullptr;\n"
         "}\n";
    for (const GetterRow& getter : reg.getters)
    {
        if (getter.className == "-")
        {
            o << "\n// No class carries id " << getter.key << ": the getter answers null.\n"
              << "inline EntitySubModule* " << getter.function << "(const EntityModule* module)\n{\n"
              << "    return Module_GetSubModuleOfClass<EntitySubModule>(module, " << getter.key << ", " << getter.key
              << ");\n}\n";
            continue;
        }
        const ClassRow* cls = byName[(getter.sub ? "s:" : "m:") + getter.className];
        const std::string type = CppName(cls->name);
        if (!getter.sub)
        {
            o << "\ninline " << type << "* " << getter.function << "(const Entity* entity)\n{\n"
              << "    return Entity_GetModuleOfClass<" << type << ">(entity, " << getter.key << ", " << cls->id
              << ");\n}\n";
        }
        else if (getter.key < 0)
        {
            o << "\n// The key comes from the caller (its low 16 bits).\ninline " << type << "* " << getter.function
              << "(const EntityModule* module, std::uint32_t key)\n{\n"
              << "    return Module_GetSubModuleOfClass<" << type << ">(module, key & 0xFFFF, " << cls->id << ");\n}\n";
        }
        else
        {
            o << "\ninline " << type << "* " << getter.function << "(const EntityModule* module)\n{\n"
              << "    return Module_GetSubModuleOfClass<" << type << ">(module, " << getter.key << ", " << cls->id
              << ");\n}\n";
        }
    }
    return o.str();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check)
    {
        std::fprintf(stderr, "usage: %s [--check] <module_classes.txt> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string table = argv[check ? 2 : 1];
    const std::string folder = argv[check ? 3 : 2];
    g_registerPath = table;
    const Register reg = Read(table);
    const std::vector<const ClassRow*> modules = Validate(reg, false);
    const std::vector<const ClassRow*> subs = Validate(reg, true);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"module_class_ids.h", IdsHeader(modules, subs)},
        {"module_class_table.cpp", TableSource(modules, subs)},
        {"module_classes.h", ClassesHeader(modules, subs)},
        {"module_getters.h", GettersHeader(reg)},
    };
    int differences = 0;
    for (const auto& [name, text] : files)
    {
        const std::string path = folder + "/" + name;
        if (check)
        {
            if (ReadFile(path) != text)
            {
                std::fprintf(stderr, "%s differs from what the register makes; rebuild regenerate_entity_register\n",
                             path.c_str());
                differences += 1;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
    }
    if (!check)
    {
        std::printf("%zu module classes, %zu sub-module rows, %zu getters\n", modules.size(), subs.size(),
                    reg.getters.size());
    }
    return differences == 0 ? 0 : 1;
}
