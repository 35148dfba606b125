/* The meta nodes of every configuration and statistics value of the library. The top-level
 * branch's key byte is the public id of the feature that owns the table. */
#include "transport/src/dtree/dtree.h"

#include <stddef.h>

#define NODE(parentNode, nodeName, keyByte, nodeType, maximum)                                                         \
    {                                                                                                                  \
        .parent = (parentNode), .name = (nodeName), .key = (keyByte), .type = (nodeType), .maxSize = (maximum)         \
    }

tkeyMnode_t dtreeGcfgCore[1] = {NODE(NULL, "gcfg_core", 0, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeFcfgCore[2] = {
    NODE(NULL, "fcfg_core", 0, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgCore[0], "fcfg_core_pipeline_features", 0, TKEY_XDATA, 24),
};
tkeyMnode_t dtreeGcfgVessaep[3] = {
    NODE(NULL, "gcfg_vessaep", 1, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgVessaep[0], "gcfg_vessaep_CcTuneMode", 1, TKEY_U32, 0),
    NODE(&dtreeGcfgVessaep[0], "gcfg_vessaep_Mtu", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeFcfgVessaep[3] = {
    NODE(NULL, "fcfg_vessaep", 1, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgVessaep[0], "fcfg_vessaep_CcTuneMode", 1, TKEY_U32, 0),
    NODE(&dtreeFcfgVessaep[0], "fcfg_vessaep_Mtu", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeGcfgNetmon[4] = {
    NODE(NULL, "gcfg_netmon", 2, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgNetmon[0], "gcfg_netmon_periodic", 0, TKEY_U32, 0),
    NODE(&dtreeGcfgNetmon[0], "gcfg_netmonlogstatsperiod", 1, TKEY_U32, 0),
    NODE(&dtreeGcfgNetmon[0], "gcfg_netmon_clearstats", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeFcfgNetmon[4] = {
    NODE(NULL, "fcfg_netmon", 2, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgNetmon[0], "fcfg_netmon_periodic", 0, TKEY_U32, 0),
    NODE(&dtreeFcfgNetmon[0], "fcfg_netmonlogstatsperiod", 1, TKEY_U32, 0),
    NODE(&dtreeFcfgNetmon[0], "fcfg_netmon_clearstats", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeGcfgBlockfec[3] = {
    NODE(NULL, "gcfg_blockfec", 3, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgBlockfec[0], "gcfg_blockfec_tlr", 1, TKEY_U32, 0),
    NODE(&dtreeGcfgBlockfec[0], "gcfg_blockfec_operating_mode", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeFcfgBlockfec[3] = {
    NODE(NULL, "fcfg_blockfec", 3, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgBlockfec[0], "fcfg_blockfec_tlr", 1, TKEY_U32, 0),
    NODE(&dtreeFcfgBlockfec[0], "fcfg_blockfec_operating_mode", 2, TKEY_U32, 0),
};
tkeyMnode_t dtreeGcfgPbenc[1] = {NODE(NULL, "gcfg_pbenc", 4, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeFcfgPbenc[1] = {NODE(NULL, "fcfg_pbenc", 4, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeGcfgTest[8] = {
    NODE(NULL, "gcfg_test", 62, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgTest[0], "gcfg_test_br1", 2, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgTest[1], "gcfg_test_br1_setting1", 13, TKEY_U32, 0),
    NODE(&dtreeGcfgTest[1], "gcfg_test_br1_br2", 21, TKEY_BRANCH, 0),
    NODE(&dtreeGcfgTest[3], "gcfg_test_br1_br2_setting2", 24, TKEY_I8, 0),
    NODE(&dtreeGcfgTest[1], "gcfg_test_br1_setting2", 34, TKEY_U8, 0),
    NODE(&dtreeGcfgTest[1], "gcfg_test_br1_setting3", 42, TKEY_XDATA, 6),
    NODE(&dtreeGcfgTest[0], "gcfg_test_setting0", 3, TKEY_U16, 0),
};
tkeyMnode_t dtreeFcfgTest[6] = {
    NODE(NULL, "fcfg_test", 62, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgTest[0], "fcfg_test_br1", 1, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgTest[1], "fcfg_test_br1_br2", 1, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgTest[1], "fcfg_test_br1_br3", 2, TKEY_BRANCH, 0),
    NODE(&dtreeFcfgTest[1], "fcfg_test_br1_setting1", 3, TKEY_U32, 0),
    NODE(&dtreeFcfgTest[0], "fcfg_test_setting0", 3, TKEY_U8, 0),
};
tkeyMnode_t dtreeGstatsVessaep[1] = {NODE(NULL, "gstats_vessaep", 1, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeFstatsVessaep[1] = {NODE(NULL, "fstats_vessaep", 1, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeGstatsNetmon[2] = {
    NODE(NULL, "gstats_netmon", 2, TKEY_BRANCH, 0),
    NODE(&dtreeGstatsNetmon[0], "gstats_netmon1", 1, TKEY_XDATA, 568),
};
tkeyMnode_t dtreeFstatsNetmon[2] = {
    NODE(NULL, "fstats_netmon", 2, TKEY_BRANCH, 0),
    NODE(&dtreeFstatsNetmon[0], "fstats_netmon1", 1, TKEY_XDATA, 568),
};
tkeyMnode_t dtreeGstatsBlockfec[1] = {NODE(NULL, "gstats_blockfec", 3, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeFstatsBlockfec[1] = {NODE(NULL, "fstats_blockfec", 3, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeGstatsPbenc[1] = {NODE(NULL, "gstats_pbenc", 4, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeFstatsPbenc[1] = {NODE(NULL, "fstats_pbenc", 4, TKEY_BRANCH, 0)};
tkeyMnode_t dtreeGstatsTest[2] = {
    NODE(NULL, "gstats_test", 62, TKEY_BRANCH, 0),
    NODE(&dtreeGstatsTest[0], "gstats_test_stats1", 0, TKEY_XDATA, 48),
};
tkeyMnode_t dtreeFstatsTest[2] = {
    NODE(NULL, "fstats_test", 62, TKEY_BRANCH, 0),
    NODE(&dtreeFstatsTest[0], "fstats_test_stats1", 0, TKEY_XDATA, 48),
};
