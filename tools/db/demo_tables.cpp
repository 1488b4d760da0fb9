#include "demo_tables.h"

#include "par_writer.h"

namespace demo_tables
{

DbRow Row(std::initializer_list<DbValue> values)
{
    return DbRow(values);
}

DbRow Bytes(DbRow row, int n, std::uint8_t value = 0)
{
    DbRepeat(&row, DbByte(value), n);
    return row;
}

// An attack flag block with one byte set (or none for index -1).
void FlagBlock(DbRow* row, int setByte)
{
    for (int i = 0; i < 26; ++i)
        row->push_back(DbByte(i == setByte ? 1 : 0));
}

DbRow PartsStatusRow(const std::string& kindName, const std::string& partName, std::uint8_t kind, float r)
{
    DbRow row = {DbText(kindName), DbText(partName), DbByte(kind), DbByte(1), DbByte(1), DbByte(0), DbByte(2)};
    for (int i = 0; i < 35; ++i)
        row.push_back(DbFloat(static_cast<float>(i) * 0.5f));
    row.insert(row.end(), {DbHalf(10), DbHalf(20), DbHalf(30), DbByte(3), DbFloat(r)});
    return row;
}

DbRow PersonRow(const std::string& name, std::uint8_t key)
{
    DbRow row = {DbText(name), DbByte(key), DbHalf(11)};
    for (int i = 0; i < 4; ++i)
        row.push_back(DbWord(100u + static_cast<std::uint32_t>(i)));
    for (int i = 0; i < 4; ++i)
        row.push_back(DbFloat(1.5f * static_cast<float>(i)));
    row.insert(row.end(), {DbHalf(12), DbHalf(13), DbByte(1), DbByte(2), DbByte(3), DbByte(4)});
    return row;
}

} // namespace demo_tables

DbRow DbWeaponRow(const DbWeaponSpec& s)
{
    DbRow row = {DbWord(7), DbWord(s.weaponId), DbByte(0), DbByte(0), DbByte(0), DbByte(0), DbHalf(s.half12),
                 DbHalf(0), DbFloat(s.value16), DbByte(0), DbByte(0), DbByte(0), DbByte(0)};
    for (float w : s.widthsA)
        row.push_back(DbFloat(w));
    for (float w : s.widthsB)
        row.push_back(DbFloat(w));
    row.insert(row.end(), {DbFloat(1.0f), DbFloat(2.0f), DbHalf(56), DbHalf(58), DbFloat(s.percent60), DbFloat(3.0f),
                           DbFloat(s.percent68)});
    for (int i = 0; i < 6; ++i)
        row.push_back(i == 4 ? DbFloat(s.percent88) : DbWord(72u + static_cast<std::uint32_t>(i)));
    row = demo_tables::Bytes(row, 4);
    row.insert(row.end(), {DbWord(100), DbWord(104), DbHalf(108), DbHalf(110), DbFloat(4.0f)});
    row = demo_tables::Bytes(row, 4);
    for (std::int32_t v : s.ints120)
        row.push_back(DbWord(static_cast<std::uint32_t>(v)));
    row.push_back(DbFloat(5.0f));
    for (int i = 0; i < 4; ++i)
        row.push_back(DbWord(140u + static_cast<std::uint32_t>(i)));
    return demo_tables::Bytes(row, 4);
}

DbRow DbUpgradeRow(const DbUpgradeSpec& s)
{
    DbRow row = {DbWord(s.upgradeId), DbHalf(s.half1), DbHalf(s.half2), DbFloat(s.value1)};
    for (float w : s.widths)
        row.push_back(DbFloat(w));
    row.insert(row.end(), {DbFloat(s.value8), DbFloat(s.value9), DbFloat(s.value10), DbHalf(s.half3), DbHalf(s.half4),
                           DbFloat(s.percent11), DbFloat(s.value12)});
    for (std::uint8_t b : s.bytes)
        row.push_back(DbByte(b));
    row = demo_tables::Bytes(row, 3, 0xEE);
    for (std::int32_t v : s.ints)
        row.push_back(DbWord(static_cast<std::uint32_t>(v)));
    row.push_back(DbFloat(s.value13));
    return row;
}

DbRow DbForceRow(std::uint32_t forceId, std::uint8_t level, float value12, std::uint32_t word24)
{
    return {DbWord(forceId), DbByte(level),    DbByte(0),  DbHalf(6),  DbHalf(8),
            DbHalf(10),      DbFloat(value12), DbHalf(16), DbHalf(18), DbFloat(20.0f),
            DbWord(word24),  DbFloat(28.0f),   DbHalf(32), DbHalf(34), DbFloat(36),
            DbHalf(40),      DbByte(0),        DbByte(0),  DbWord(44)};
}

DbRow DbForceUpgradeRow(std::uint32_t id, std::uint8_t level, float value16, std::int32_t int24, std::uint32_t half48)
{
    return {
        DbWord(id),          DbWord(4),      DbByte(level),    DbByte(0),     DbHalf(1),
        DbHalf(2),           DbHalf(3),      DbFloat(value16), DbFloat(0.5f), DbWord(static_cast<std::uint32_t>(int24)),
        DbWord(0x28282828u), DbFloat(0.25f), DbHalf(4),        DbHalf(5),     DbHalf(6),
        DbHalf(7),           DbFloat(1.0f),  DbHalf(half48),   DbByte(0),     DbByte(0)};
}

DbRow DbRobotRow(std::uint32_t characterId, std::uint8_t kind, std::uint8_t form, const float multipliers[5])
{
    DbRow row = {DbWord(characterId), DbWord(500u + kind)};
    for (int i = 0; i < 5; ++i)
        row.push_back(DbFloat(multipliers[i]));
    row.insert(row.end(), {DbByte(kind), DbByte(form)});
    return demo_tables::Bytes(row, 6, 9);
}

std::vector<DbTableFile> DbDemo_Tables()
{
    using demo_tables::Row;
    const float multipliers[5] = {0.5f, 1.0f, 1.5f, 2.0f, 1.25f};
    std::vector<DbTableFile> t;
    t.push_back(
        {"db/character_param.bin",
         {
             Row({DbWord(1), DbText("Aren"), DbText("pl_aren"), DbText(""), DbWord(1), DbWord(2), DbHalf(40),
                  DbByte(1)}),
             Row({DbWord(2), DbText("Bex"), DbText("pl_bex"), DbText(""), DbWord(1), DbWord(2), DbHalf(35), DbByte(1)}),
             Row({DbWord(3), DbText("Warden"), DbText("rb_warden"), DbText("w"), DbWord(3), DbWord(4), DbHalf(120),
                  DbByte(2)}),
             Row({DbWord(4), DbText("Strider"), DbText("rb_strider"), DbText(""), DbWord(3), DbWord(4), DbHalf(150),
                  DbByte(2)}),
             Row({DbWord(5), DbText("Hound"), DbText("rb_hound"), DbText(""), DbWord(3), DbWord(4), DbHalf(90),
                  DbByte(2)}),
             Row({DbWord(6), DbText("Crate"), DbText(""), DbText(""), DbWord(0), DbWord(0), DbHalf(0), DbByte(0)}),
         }});
    t.push_back({"db/character_substitute_master.bin", {Row({DbWord(5), DbWord(4)})}});
    t.push_back(
        {"db/robot_param.bin",
         {DbRobotRow(3, 0, 0, multipliers), DbRobotRow(4, 1, 1, multipliers), DbRobotRow(5, 2, 1, multipliers)}});
    t.push_back({"db/human_param.bin",
                 {
                     Row({DbWord(1), DbWord(10), DbWord(1), DbText("aren"), DbText(""), DbText("a"), DbHalf(0),
                          DbByte(1), DbByte(0), DbByte(5)}),
                     Row({DbWord(2), DbWord(11), DbWord(2), DbText("bex"), DbText(""), DbText("b"), DbHalf(1),
                          DbByte(0), DbByte(1), DbByte(6)}),
                 }});
    t.push_back({"db/reacmata_master.bin", {Row({DbByte(0), DbWord(3), DbWord(10)})}});
    t.push_back(
        {"db/material_effect.bin",
         {Row({DbWord(1), DbByte(0), DbText("e_hit_default")}), Row({DbWord(1), DbByte(3), DbText("e_hit_metal")})}});
    t.push_back({"db/material_effect_wpcat.bin", {Row({DbByte(2), DbByte(0), DbText("e_wp_default")})}});
    t.push_back(
        {"db/human_parts_master_data.bin", {Row({DbText("head"), DbByte(0)}), Row({DbText("body"), DbByte(1)})}});
    t.push_back({"db/human_parts_assign.bin",
                 {Row({DbHalf(0), DbByte(0), DbByte(1)}), Row({DbHalf(0), DbByte(1), DbByte(2)}),
                  Row({DbHalf(1), DbByte(0), DbByte(3)})}});
    t.push_back({"db/human_parts_assign_tex.bin", {Row({DbHalf(0), DbText("skin_a"), DbText("skin_b")})}});
    t.push_back({"db/robot_form_master.bin",
                 {Row({DbText("form0"), DbByte(0), DbByte(1)}), Row({DbText("form1"), DbByte(0), DbByte(2)}),
                  Row({DbText("end"), DbByte(0), DbByte(0xFF)})}});
    t.push_back({"db/robot_parts_master.bin",
                 {Row({DbText("NUM"), DbText(""), DbByte(0), DbByte(2), DbByte(0), DbByte(0), DbByte(0)}),
                  Row({DbText("arm_l"), DbText(""), DbByte(0), DbByte(0), DbByte(1), DbByte(2), DbByte(3)}),
                  Row({DbText("arm_r"), DbText(""), DbByte(0), DbByte(1), DbByte(4), DbByte(5), DbByte(6)})}});
    t.push_back(
        {"db/robot_parts_status.bin",
         {demo_tables::PartsStatusRow("warden", "core", 0, 4.0f), demo_tables::PartsStatusRow("warden", "leg", 0, 0.0f),
          demo_tables::PartsStatusRow("strider", "core", 1, 2.0f)}});
    t.push_back({"db/chara_efc_assign_data.bin",
                 {Row({DbWord(1), DbByte(2), DbText("e_spark"), DbByte(0), DbText(""), DbByte(1)}),
                  Row({DbWord(1), DbByte(5), DbText("e_smoke"), DbByte(0), DbText("e_dust"), DbByte(0)})}});
    t.push_back({"db/chara_se_assign_data.bin",
                 {Row({DbWord(1), DbByte(0), DbText("se_step"), DbByte(0), DbWord(100)}),
                  Row({DbWord(1), DbByte(0), DbText("se_step2"), DbByte(0), DbWord(101)})}});
    t.push_back({"db/font_kigou_tag_data.bin",
                 {Row({DbText("BTN_DECIDE"), DbByte(1), DbByte(2), DbByte(0), DbByte(0)}),
                  Row({DbText("BTN_CANCEL"), DbByte(3), DbByte(4), DbByte(0), DbByte(0)}),
                  Row({DbText("BTN_PS3_MARU"), DbByte(5), DbByte(6), DbByte(0), DbByte(0)}),
                  Row({DbText("BTN_PS3_BATSU"), DbByte(7), DbByte(8), DbByte(0), DbByte(0)})}});
    t.push_back({"db/mesh_reactor_pos_node_data.bin", {Row({DbText("node_a")}), Row({DbText("node_b")})}});
    t.push_back({"db/ObjectSEWpcat.bin", {Row({DbWord(200), DbByte(1), DbByte(2), DbByte(0), DbByte(0)})}});
    t.push_back({"db/bullmark_parameter.bin",
                 {Row({DbFloat(0.5f), DbFloat(1.5f), DbByte(3), DbByte(1), DbByte(0), DbByte(0)})}});
    {
        DbRow data = {DbByte(0),  DbWord(0),  DbByte(1),  DbText("vol_body"), DbFloat(1),
                      DbFloat(2), DbFloat(3), DbFloat(4), DbWord(31),         DbByte(1)};
        demo_tables::FlagBlock(&data, 19);
        DbRow header = {DbByte(0),  DbWord(1),  DbByte(0),  DbText(""), DbFloat(0),
                        DbFloat(0), DbFloat(0), DbFloat(0), DbWord(0),  DbByte(0)};
        demo_tables::FlagBlock(&header, -1);
        t.push_back({"db/attack_chara_coli.bin", {data, header}});
    }
    t.push_back({"db/attack_chara_lockon.bin",
                 {Row({DbByte(0), DbWord(0), DbText("lock_head"), DbFloat(0), DbFloat(1.5f), DbFloat(0), DbByte(1)}),
                  Row({DbByte(0), DbWord(1), DbText(""), DbFloat(0), DbFloat(0), DbFloat(0), DbByte(0)})}});
    {
        DbRow data = {DbByte(0),  DbByte(0),  DbByte(1),  DbText("hum_body"), DbFloat(1),
                      DbFloat(1), DbFloat(1), DbFloat(1), DbByte(1)};
        demo_tables::FlagBlock(&data, 0);
        DbRow header = {DbByte(0),  DbByte(1),  DbByte(0),  DbText(""), DbFloat(0),
                        DbFloat(0), DbFloat(0), DbFloat(0), DbByte(0)};
        demo_tables::FlagBlock(&header, -1);
        t.push_back({"db/attack_chara_human_coli.bin", {data, header}});
    }
    t.push_back({"db/attack_chara_oidashi_coli.bin",
                 {Row({DbByte(0), DbWord(0), DbText("push_body"), DbFloat(1), DbFloat(2), DbFloat(3), DbFloat(4),
                       DbByte(2), DbByte(1)}),
                  Row({DbByte(0), DbWord(1), DbText(""), DbFloat(0), DbFloat(0), DbFloat(0), DbFloat(0), DbByte(0),
                       DbByte(0)})}});
    t.push_back({"db/ObjectEffectWpcat.bin",
                 {Row({DbByte(0), DbText("e_obj_hit"), DbByte(2), DbByte(1)}),
                  Row({DbByte(1), DbText("e_obj_break"), DbByte(2), DbByte(1)})}});
    t.push_back({"db/person_master.bin", {demo_tables::PersonRow("soldier", 1), demo_tables::PersonRow("medic", 2)}});
    t.push_back({"db/blast_blur_parameter.bin",
                 {Row({DbByte(1), DbFloat(1), DbFloat(2), DbFloat(3), DbFloat(4), DbFloat(5)})}});
    t.push_back({"db/effect_master.bin", {Row({DbText("e_spark"), DbByte(1)}), Row({DbText("e_smoke"), DbByte(2)})}});
    t.push_back({"db/chara_efc_category.bin", {Row({DbText("fire"), DbByte(2)}), Row({DbText("smoke"), DbByte(5)})}});
    t.push_back({"db/attack_weapon_coli.bin",
                 {Row({DbWord(1), DbFloat(1), DbFloat(2), DbFloat(3), DbFloat(4)}),
                  Row({DbWord(1), DbFloat(5), DbFloat(6), DbFloat(7), DbFloat(8)}),
                  Row({DbWord(2), DbFloat(9), DbFloat(10), DbFloat(11), DbFloat(12)})}});
    t.push_back({"db/skill_parameter.bin",
                 {Row({DbWord(1), DbByte(0), DbByte(2), DbByte(3), DbByte(4), DbWord(10), DbWord(20), DbByte(7),
                       DbByte(0), DbByte(0), DbByte(0)}),
                  Row({DbWord(2), DbByte(0), DbByte(1), DbByte(1), DbByte(1), DbWord(11), DbWord(21), DbByte(8),
                       DbByte(0), DbByte(0), DbByte(0)})}});
    t.push_back({"db/robot_variation_master.bin",
                 {Row({DbText("v1"), DbByte(1), DbByte(0)}), Row({DbText("v2"), DbByte(2), DbByte(1)})}});
    t.push_back({"db/robot_variation_minus.bin", {Row({DbWord(100), DbByte(1), DbByte(0), DbByte(0)})}});
    t.push_back({"db/robot_variation_tex.bin", {Row({DbText("tex_a"), DbText("tex_b"), DbByte(1)})}});
    t.push_back(
        {"db/StageParam.bin", {Row({DbText("st_demo"), DbWord(2), DbWord(3), DbWord(4), DbByte(16), DbByte(0)})}});
    t.push_back({"db/default_equip_param.bin",
                 {Row({DbWord(1), DbWord(1001), DbByte(0), DbByte(0), DbByte(0), DbByte(0)}),
                  Row({DbWord(1), DbWord(1002), DbByte(0), DbByte(0), DbByte(0), DbByte(0)})}});
    t.push_back({"db/shop_parameter.bin",
                 {Row({DbWord(1001), DbWord(1), DbWord(500), DbWord(3), DbWord(4), DbWord(5), DbHalf(6), DbByte(0),
                       DbByte(0), DbWord(7)}),
                  Row({DbWord(1002), DbWord(1), DbWord(800), DbWord(3), DbWord(4), DbWord(5), DbHalf(6), DbByte(0),
                       DbByte(0), DbWord(7)})}});
    t.push_back({"db/shop_item_list.bin",
                 {Row({DbWord(41), DbWord(1001), DbByte(0), DbByte(0), DbByte(0), DbByte(0)}),
                  Row({DbWord(42), DbWord(1002), DbByte(0), DbByte(0), DbByte(0), DbByte(0)})}});
    t.push_back({"db/shop_prize_probability.bin", {Row({DbWord(1), DbWord(50), DbWord(100)})}});
    {
        DbUpgradeSpec upgrade;
        upgrade.widths[0] = 100.0f;
        upgrade.percent11 = 10.0f;
        upgrade.half1 = 2;
        t.push_back({"db/UpgradeParam.bin", {DbUpgradeRow(upgrade)}});
    }
    t.push_back(
        {"db/exp_point_netgame.bin", {Row({DbByte(1), DbByte(0), DbHalf(30), DbWord(1), DbWord(2), DbWord(3)})}});
    t.push_back({"db/exp_point_challenge.bin",
                 {Row({DbByte(1), DbByte(0), DbHalf(100), DbWord(1), DbWord(2), DbWord(3), DbWord(4)})}});
    t.push_back({"db/weapon_point_netgame.bin",
                 {Row({DbByte(1), DbByte(0), DbByte(0), DbByte(0), DbWord(10), DbWord(0)}),
                  Row({DbByte(18), DbByte(0), DbByte(0), DbByte(0), DbWord(25), DbWord(3)})}});
    t.push_back({"db/ForceParam.bin", {DbForceRow(1, 1, 12.0f, 24)}});
    t.push_back({"db/ForceUpgradeParam.bin", {DbForceUpgradeRow(1, 1, 1.0f, 3, 2)}});
    t.push_back({"db/tutorial_data.bin",
                 {Row({DbHalf(0), DbByte(1), DbByte(1), DbWord(0xFFFFFFFFu), DbWord(32152)}),
                  Row({DbHalf(1), DbByte(2), DbByte(0), DbWord(12), DbWord(32000)})}});
    t.push_back({"db/netgame_level.bin",
                 {Row({DbByte(1), DbByte(0), DbByte(0), DbByte(0), DbWord(0)}),
                  Row({DbByte(2), DbByte(1), DbByte(0), DbByte(0), DbWord(100)}),
                  Row({DbByte(3), DbByte(2), DbByte(0), DbByte(0), DbWord(300)})}});
    {
        DbWeaponSpec weapon;
        weapon.widthsA[0] = 2000.0f;
        weapon.percent60 = 50.0f;
        t.push_back({"db/WeaponParam.bin", {DbWeaponRow(weapon)}});
    }
    return t;
}

std::vector<std::uint8_t> DbDemo_TableBytes(const DbTableFile& file, bool bigEndian)
{
    return DbTable_Write(file.rows, bigEndian);
}

bool DbDemo_Archive(bool bigEndian, std::vector<std::uint8_t>* out, std::string* error)
{
    std::vector<ParWriterFile> files;
    for (const DbTableFile& table : DbDemo_Tables())
        // Members are named inside the archive as below its mount point "db".
        files.push_back({table.path.substr(3), DbDemo_TableBytes(table, bigEndian), false});
    ParWriterOptions options;
    options.bigEndian = bigEndian;
    return ParWriter_Build(files, options, out, error);
}
