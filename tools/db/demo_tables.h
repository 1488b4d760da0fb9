// The demo's parameter tables: a small, consistent set of all 46 "db/" tables of the parameter
// database plus "db/WeaponParam.bin", packed by the demo builder into "db.par" (mounted as "db").
//
//   std::vector<DbTableFile> files = DbDemo_Tables(false);
//   std::vector<std::uint8_t> archive;  DbDemo_Archive(false, &archive, &error);
//
// Consistency: every robot and human record has its character record (characters 1 and 2 are
// humans, 3 to 5 robots of kinds 0 to 2 in kind order, 6 neither); the attack, variation, parts and
// effect tables name only those kinds, numbers and categories; the shop lists name shop items.
// Record builders of the fixed-size tables are public for tests.
#pragma once

#include "db_table_writer.h"

#include <string>
#include <vector>

struct DbTableFile
{
    std::string path; // "db/....bin"
    std::vector<DbRow> rows;
};

// 46 tables in the database's slot order, then "db/WeaponParam.bin".
std::vector<DbTableFile> DbDemo_Tables();
std::vector<std::uint8_t> DbDemo_TableBytes(const DbTableFile& file, bool bigEndian);
bool DbDemo_Archive(bool bigEndian, std::vector<std::uint8_t>* out, std::string* error);

// Fixed-size records (field order and widths of their tables).
struct DbWeaponSpec
{
    std::uint32_t weaponId = 1;
    float widthsA[3] = {0, 0, 0}; // spread widths at 1000 units
    float widthsB[3] = {0, 0, 0};
    float percent60 = 0, percent68 = 0, percent88 = 0;
    std::uint32_t half12 = 0;
    float value16 = 0;
    std::int32_t ints120[4] = {0, 0, 0, 0};
};
DbRow DbWeaponRow(const DbWeaponSpec& spec);
struct DbUpgradeSpec
{
    std::uint32_t upgradeId = 1;
    std::uint32_t half1 = 0, half2 = 0, half3 = 0, half4 = 0;
    float value1 = 0;
    float widths[6] = {0, 0, 0, 0, 0, 0};
    float value8 = 0, value9 = 0, value10 = 0, percent11 = 0, value12 = 0, value13 = 0;
    std::uint8_t bytes[5] = {0, 0, 0, 0, 0};
    std::int32_t ints[4] = {0, 0, 0, 0};
};
DbRow DbUpgradeRow(const DbUpgradeSpec& spec);
DbRow DbForceRow(std::uint32_t forceId, std::uint8_t level, float value12, std::uint32_t word24);
DbRow DbForceUpgradeRow(std::uint32_t id, std::uint8_t level, float value16, std::int32_t int24, std::uint32_t half48);
DbRow DbRobotRow(std::uint32_t characterId, std::uint8_t kind, std::uint8_t form, const float multipliers[5]);
