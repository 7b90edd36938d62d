#pragma once

// The main settings, one field per settings key of the same name. The reads leave a field alone when
// its row is missing, so the initial values below are what such a caller sees.
struct MainSettings {
    int selftest_period = 0;
    int size_journal_aud = 0;
    int journal_event_agg = 0;
    int journal_event_size = 0;
    int aud_sec_live = 0;
    int journal_traffic_size = 100000;
    int journal_traffic_del_size = 1000;
    int sec_live_traf = 86400;
    int ravlo_watch = 1;
    int register_successful_selftests = 1;
};
