#include "animation/motion_file_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace motion_file_names_cpp
{

// clang-format off
constexpr const char* kBankFiles[kMotionBankCount] = {
    "p_man.mma", "p_mev.mma", "f_man.mma", "f_mst.mma", "e_asa.mma", "e_run.mma", "e_mvc.mma", "e_ifa.mma",
    "e_ham.mma", "e_spi.mma", "e_pkt.mma", "e_spr.mma", "e_gor.mma", "e_hsl.mma", "e_sch.mma", "e_trp.mma",
    "e_nmr.mma", "e_kil.mma", "e_bom.mma", "e_usf.mma", "e_grd.mma", "e_dog.mma", "e_snp.mma", "e_hri.mma",
    "e_jyk.mma", "e_dss.mma", "e_big.mma", "e_usa.mma", "e_yvk.mma", "e_rec.mma", "e_kfb.mma", "e_zom.mma",
    "p_gen.mma", "a_asa.mma", "x_hnd.mma", "e_gia.mma", "e_jel.mma", "e_sml.mma", "e_stg.mma"};

struct StemGroups
{
    const char* stem;
    const char* groups; // "group id, group id, ..."
};

// The enemy and generic stems, and the small special ones, each as "group id" pairs.
constexpr StemGroups kStems[] = {
    {"e_asa", "all 69, basic 70, btl 71, na0101 353, na0102 354, na0103 355, na0104 356, swm 364, wir 365, sld 366, pwc 367, evi 368, van 369, trk 370, hoh 371, cdr 597, dgs 699, fpr 700, lps 701, jfc 868, brg 902, pd1 937, pd5 938, rsn 1067, bs1 1135, bs2 1173"},
    {"e_run", "all 82, basic 83, btl 84, swm 372, wir 373, sld 374, pwc 375, evi 376, van 377, trk 378, hoh 379, cdr 598, dgs 702, fpr 703, lps 704, jfc 869, brg 903, pd1 939, pd5 940, rsn 1068, bs1 1136, bs2 1174"},
    {"e_mvc", "all 85, basic 86, btl 87, swm 380, wir 381, sld 382, pwc 383, evi 384, van 385, trk 386, hoh 387, cdr 599, dgs 705, fpr 706, lps 707, jfc 870, brg 904, pd1 941, pd5 942, rsn 1069, bs1 1137, bs2 1175"},
    {"e_ifa", "all 88, basic 89, btl 200, evi 239, swm 388, wir 389, sld 390, pwc 391, van 392, trk 393, hoh 394, cdr 600, dgs 708, fpr 709, lps 710, jfc 871, brg 905, pd1 943, pd5 944, rsn 1070, bs1 1138, bs2 1176"},
    {"e_ham", "all 100, basic 101, btl 201, swm 395, wir 396, sld 397, pwc 398, evi 399, van 400, trk 401, hoh 402, cdr 601, dgs 711, fpr 712, lps 713, jfc 872, brg 906, pd1 945, pd5 946, rsn 1071, bs1 1139, bs2 1177"},
    {"e_spi", "all 113, basic 114, btl 202, swm 403, wir 404, sld 405, pwc 406, evi 407, van 408, trk 409, hoh 410, cdr 602, dgs 714, fpr 715, lps 716, jfc 873, brg 907, pd1 947, pd5 948, rsn 1072, bs1 1140, bs2 1178"},
    {"e_pkt", "all 125, basic 126, btl 203, swm 411, wir 412, sld 413, pwc 414, evi 415, van 416, trk 417, hoh 418, cdr 603, dgs 717, fpr 718, lps 719, na5001 798, na5003 799, na5004 800, jfc 874, brg 908, pd1 949, pd5 950, rsn 1073, bs1 1141, bs2 1179"},
    {"e_spr", "all 137, basic 138, btl 139, swm 419, wir 420, sld 421, pwc 422, evi 423, van 424, trk 425, hoh 426, cdr 604, dgs 720, fpr 721, lps 722, jfc 875, brg 909, pd1 951, pd5 952, rsn 1074, bs1 1142, bs2 1180"},
    {"e_gor", "all 140, basic 141, btl 204, swm 427, wir 428, sld 429, pwc 430, evi 431, van 432, trk 433, hoh 434, cdr 605, dgs 723, fpr 724, lps 725, jfc 876, brg 910, pd1 953, pd5 954, rsn 1075, bs1 1143, bs2 1181"},
    {"e_hsl", "all 142, basic 143, btl 205, swm 435, wir 436, sld 437, pwc 438, evi 439, van 440, trk 441, hoh 442, cdr 606, dgs 726, fpr 727, lps 728, jfc 877, brg 911, pd1 955, pd5 956, rsn 1076, bs1 1144, bs2 1182"},
    {"e_sch", "all 144, basic 145, btl 207, swm 443, wir 444, sld 445, pwc 446, evi 447, van 448, trk 449, hoh 450, cdr 607, dgs 729, fpr 730, lps 731, jfc 878, brg 912, pd1 957, pd5 958, rsn 1077, bs1 1145, bs2 1183"},
    {"e_trp", "all 146, basic 147, btl 148, swm 451, wir 452, sld 453, pwc 454, evi 455, van 456, trk 457, hoh 458, cdr 608, dgs 732, fpr 733, lps 734, jfc 879, brg 913, pd1 959, pd5 960, rsn 1078, bs1 1146, bs2 1184"},
    {"e_nmr", "all 149, basic 150, btl 151, wanderers 246, swm 459, wir 460, sld 461, pwc 462, evi 463, van 464, trk 465, hoh 466, cdr 609, dgs 735, fpr 736, lps 737, jfc 880, brg 914, pd1 961, pd5 962, rsn 1079, bs1 1147, bs2 1185"},
    {"e_kil", "all 152, basic 153, btl 208, swm 467, wir 468, sld 469, pwc 470, evi 471, van 472, trk 473, hoh 474, cdr 610, dgs 738, fpr 739, lps 740, jfc 881, brg 915, pd1 963, pd5 964, rsn 1080, bs1 1148, bs2 1186"},
    {"e_bom", "all 154, basic 155, btl 156, swm 475, wir 476, sld 477, pwc 478, evi 479, van 480, trk 481, hoh 482, cdr 611, dgs 741, fpr 742, lps 743, jfc 882, brg 916, pd1 965, pd5 966, rsn 1081, bs1 1149, bs2 1187"},
    {"e_usf", "all 157, basic 158, btl 159, swm 483, wir 484, sld 485, pwc 486, evi 487, van 488, trk 489, hoh 490, cdr 612, dgs 744, fpr 745, lps 746, jfc 883, brg 917, pd1 967, pd5 968, rsn 1082, bs1 1150, bs2 1188"},
    {"e_grd", "all 160, basic 161, btl 162, swm 491, wir 492, sld 493, pwc 494, evi 495, van 496, trk 497, hoh 498, cdr 613, dgs 747, fpr 748, lps 749, na6001 845, na6002 846, na6003 847, na6004 848, na6101 849, na6102 850, na6103 851, na6104 852, jfc 884, brg 918, pd1 969, pd5 970, rsn 1083, bs1 1151, bs2 1189"},
    {"e_dog", "all 163, basic 164, btl 196, swm 499, wir 500, sld 501, pwc 502, evi 503, van 504, trk 505, hoh 506, cdr 614, dgs 750, fpr 751, lps 752, jfc 885, brg 919, pd1 971, pd5 972, rsn 1084, bs1 1152, bs2 1190"},
    {"e_snp", "all 165, basic 166, btl 188, swm 507, wir 508, sld 509, pwc 510, evi 511, van 512, trk 513, hoh 514, cdr 615, dgs 753, fpr 754, lps 755, jfc 886, brg 920, pd1 973, pd5 974, rsn 1085, bs1 1153, bs2 1191"},
    {"e_hri", "all 167, basic 168, btl 169, swm 515, wir 516, sld 517, pwc 518, evi 519, van 520, trk 521, hoh 522, cdr 616, dgs 756, fpr 757, lps 758, jfc 887, brg 921, pd1 975, pd5 976, rsn 1086, bs1 1154, bs2 1192"},
    {"e_jyk", "all 170, basic 171, btl 209, swm 523, wir 524, sld 525, pwc 526, evi 527, van 528, trk 529, hoh 530, cdr 617, dgs 759, fpr 760, lps 761, jfc 888, brg 922, pd1 977, pd5 978, rsn 1087, bs1 1155, bs2 1193"},
    {"e_dss", "all 172, basic 173, btl 174, swm 531, wir 532, sld 533, pwc 534, evi 535, van 536, trk 537, hoh 538, cdr 618, dgs 762, fpr 763, lps 764, jfc 889, brg 923, pd1 979, pd5 980, rsn 1088, bs1 1156, bs2 1194"},
    {"e_big", "all 175, basic 176, btl 197, swm 539, wir 540, sld 541, pwc 542, evi 543, van 544, trk 545, hoh 546, cdr 619, dgs 765, fpr 766, lps 767, jfc 890, brg 924, pd1 981, pd5 982, rsn 1089, bs1 1157, bs2 1195"},
    {"e_usa", "all 177, basic 178, btl 199, swm 547, wir 548, sld 549, pwc 550, evi 551, van 552, trk 553, hoh 554, cdr 620, dgs 768, fpr 769, lps 770, jfc 891, brg 925, pd1 983, pd5 984, rsn 1090, bs1 1158, bs2 1196"},
    {"e_yvk", "all 179, basic 180, btl 210, swm 555, wir 556, sld 557, pwc 558, evi 559, van 560, trk 561, hoh 562, cdr 621, dgs 771, fpr 772, lps 773, jfc 892, brg 926, pd1 985, pd5 986, rsn 1091, bs1 1159, bs2 1197"},
    {"e_rec", "all 181, basic 182, btl 211, swm 563, wir 564, sld 565, pwc 566, evi 567, van 568, trk 569, hoh 570, cdr 622, dgs 774, fpr 775, lps 776, jfc 893, brg 927, pd1 987, pd5 988, rsn 1092, bs1 1160, bs2 1198"},
    {"e_kfb", "all 183, basic 184, btl 212, swm 571, wir 572, sld 573, pwc 574, evi 575, van 576, trk 577, hoh 578, cdr 623, dgs 777, fpr 778, lps 779, jfc 894, brg 928, pd1 989, pd5 990, rsn 1093, bs1 1161, bs2 1199"},
    {"e_zom", "all 185, basic 186, btl 191, swm 579, wir 580, sld 581, pwc 582, evi 583, van 584, trk 585, hoh 586, cdr 624, dgs 780, fpr 781, lps 782, jfc 895, brg 929, pd1 991, pd5 992, rsn 1094, bs1 1162, bs2 1200"},
    {"p_gen", "all 216, basic 217, yvk 231, swm 587, wir 588, sld 589, pwc 590, evi 591, van 592, trk 593, hoh 594, cdr 625, dgs 783, fpr 784, lps 785, jfc 896, brg 930, pd1 993, pd5 994, rsn 1095, bs1 1163, bs2 1201"},
    {"e_gia", "all 648, btl 649, basic 650, swm 651, wir 652, sld 653, pwc 654, evi 655, van 656, trk 657, hoh 658, cdr 659, dgs 786, fpr 787, lps 788, jfc 897, brg 931, pd1 995, pd5 996, rsn 1096, bs1 1164, bs2 1202"},
    {"e_jel", "all 660, btl 661, basic 662, swm 663, wir 664, sld 665, pwc 666, evi 667, van 668, trk 669, hoh 670, cdr 671, dgs 789, fpr 790, lps 791, jfc 898, brg 932, pd1 997, pd5 998, rsn 1097, bs1 1165, bs2 1203"},
    {"e_sml", "all 672, btl 673, basic 674, swm 675, wir 676, sld 677, pwc 678, evi 679, van 680, trk 681, hoh 682, cdr 683, dgs 792, fpr 793, lps 794, jfc 899, brg 933, pd1 999, pd5 1000, rsn 1098, bs1 1166, bs2 1204"},
    {"e_stg", "all 684, btl 685, basic 686, swm 687, wir 688, sld 689, pwc 690, evi 691, van 692, trk 693, hoh 694, cdr 695, dgs 795, fpr 796, lps 797, jfc 900, brg 934, pd1 1001, pd5 1002, rsn 1099, bs1 1167, bs2 1205"},
    {"x_hnd", "all 243, p_man 248, e_asa 249, e_gor 250, e_grd 251, e_hsl 252, e_ifa 253, e_kil 254, e_nmr 255, e_pkt 256, e_rec 257, e_run 258, e_spr 259, e_usa 260, e_yvk 261, e_zom 262, e_gia 647"},
    {"p_mev", "all 28, basic 29"},
    {"f_mst", "all 67, tpose 68"},
    {"a_asa", "all 218, basic 219"},
};

// The player's and the face's files: id ranges, and the groups that have a name of their own.
struct IdRange
{
    std::int32_t first;
    std::int32_t last;
};
constexpr IdRange kPlayerIds[] = {{1, 12}, {26, 27}, {48, 48}, {187, 187}, {190, 190}, {193, 195}, {198, 198},
    {206, 206}, {215, 215}, {221, 221}, {223, 223}, {225, 230}, {232, 234}, {236, 238}, {240, 241}, {245, 245},
    {247, 247}, {263, 263}, {318, 321}, {337, 343}, {361, 363}, {595, 596}, {626, 634}, {646, 646}, {696, 698},
    {862, 867}, {901, 901}, {935, 936}, {1003, 1015}, {1017, 1029}, {1066, 1066}, {1134, 1134}, {1169, 1172},
    {1207, 1210}};
constexpr IdRange kFaceIds[] = {{30, 47}, {49, 66}, {235, 235}, {636, 645}, {1206, 1206}};
constexpr StemGroups kNamedPlayerAndFace[] = {
    {"p_man", "all 1, basic 2, wasa 3, motionviewer 26"},
    {"f_man", "all 30, tpose 31, non 65"},
};
// clang-format on

constexpr int kNameCapacity = 32;

struct Table
{
    char names[kMotionFileIdMax + 1][kNameCapacity];
    int count;
};

bool Put(Table* table, std::int32_t id, const char* stem, const char* group)
{
    if (id < 1 || id > kMotionFileIdMax || table->names[id][0] != '\0')
        return false;
    const int n = std::snprintf(table->names[id], kNameCapacity, "%s_%s.mmo", stem, group);
    if (n <= 0 || n >= kNameCapacity)
    {
        table->names[id][0] = '\0';
        return false;
    }
    table->count += 1;
    return true;
}

void PutGroups(Table* table, const StemGroups& stem)
{
    const char* p = stem.groups;
    while (*p != '\0')
    {
        char group[16] = {};
        int length = 0;
        while (*p != ' ' && *p != '\0' && length < 15)
            group[length++] = *p++;
        const std::int32_t id = static_cast<std::int32_t>(std::strtol(p, const_cast<char**>(&p), 10));
        Put(table, id, stem.stem, group);
        while (*p == ',' || *p == ' ')
            ++p;
    }
}

void PutRanges(Table* table, const char* stem, const char* prefix, const IdRange* ranges, std::size_t count)
{
    for (std::size_t r = 0; r < count; ++r)
        for (std::int32_t id = ranges[r].first; id <= ranges[r].last; ++id)
        {
            if (table->names[id][0] != '\0')
                continue;
            char group[16];
            std::snprintf(group, sizeof group, "%s%04d", prefix, static_cast<int>(id));
            Put(table, id, stem, group);
        }
}

const Table& Names()
{
    static const Table* table = []
    {
        static Table built{};
        for (const StemGroups& stem : kStems)
            PutGroups(&built, stem);
        for (const StemGroups& stem : kNamedPlayerAndFace)
            PutGroups(&built, stem);
        PutRanges(&built, "p_man", "m", kPlayerIds, sizeof kPlayerIds / sizeof kPlayerIds[0]);
        PutRanges(&built, "f_man", "f", kFaceIds, sizeof kFaceIds / sizeof kFaceIds[0]);
        return &built;
    }();
    return *table;
}

} // namespace motion_file_names_cpp

const char* MotionBank_FileName(std::int32_t bank)
{
    if (bank < 0 || bank >= kMotionBankCount)
        return nullptr;
    return motion_file_names_cpp::kBankFiles[bank];
}

const char* MotionFile_Name(std::int32_t fileId)
{
    if (fileId < 1 || fileId > kMotionFileIdMax)
        return nullptr;
    const char* name = motion_file_names_cpp::Names().names[fileId];
    return name[0] != '\0' ? name : nullptr;
}

int MotionFile_NameCount()
{
    return motion_file_names_cpp::Names().count;
}

bool MotionFile_BuildPath(char* out, std::size_t capacity, const char* name)
{
    if (name == nullptr)
        return false;
    const int n = std::snprintf(out, capacity, "motion/%s", name);
    return n > 0 && static_cast<std::size_t>(n) < capacity;
}
