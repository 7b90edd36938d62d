-- Configuration and audit database "/opt/ve_zorid/db/fw_aud", shipped ready-made.
-- No program creates or alters tables; the installation builds this file with the sqlite3 tool.
PRAGMA journal_mode = WAL;

BEGIN;

-- Ids of rules, reference books, users and audit rows are never reused (AUTOINCREMENT):
-- a new rule must never inherit a deleted rule's traffic-journal rows.
CREATE TABLE rules (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    type     TEXT,
    action   TEXT,
    name     TEXT,
    enabled  INTEGER DEFAULT 1,
    fwmode   INTEGER,
    fwtype   INTEGER,
    [order]  INTEGER DEFAULT 0,
    deleted  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX rules_by_mode ON rules (fwmode, fwtype, [order]);

CREATE TABLE links (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    linktype INTEGER NOT NULL,
    src      INTEGER NOT NULL,
    dst      INTEGER NOT NULL
);
CREATE INDEX links_by_src ON links (src, linktype);
CREATE INDEX links_by_dst ON links (dst);

CREATE TABLE referencebook (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    name     TEXT,
    value    TEXT,
    itemtype INTEGER,
    visible  INTEGER DEFAULT 1
);

CREATE TABLE delobjs (
    id   INTEGER,
    type INTEGER,
    name TEXT
);
CREATE INDEX delobjs_by_id ON delobjs (id, type);

CREATE TABLE roles (
    id          INTEGER PRIMARY KEY,
    description TEXT
);

CREATE TABLE users (
    id    INTEGER PRIMARY KEY AUTOINCREMENT,
    login TEXT NOT NULL UNIQUE,
    pwd   TEXT,
    name  TEXT,
    role  INTEGER
);

CREATE TABLE settings (
    name  TEXT NOT NULL UNIQUE,
    value TEXT
);

CREATE TABLE audit_event_category (
    id    INTEGER PRIMARY KEY,
    strid TEXT NOT NULL UNIQUE,
    desc  TEXT
);

CREATE TABLE audit_event_type (
    id       INTEGER PRIMARY KEY,
    strid    TEXT NOT NULL UNIQUE,
    desc     TEXT,
    result   INTEGER,
    category INTEGER
);

CREATE TABLE audit (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    date     TEXT DEFAULT (datetime('now', 'localtime')),
    user_id  INTEGER,
    object   TEXT,
    argument TEXT,
    action   INTEGER
);
CREATE INDEX audit_by_action ON audit (action, date);
CREATE INDEX audit_by_date ON audit (date);

CREATE TABLE hash_audit (
    id   INTEGER PRIMARY KEY,
    hash TEXT
);

INSERT INTO roles (id, description) VALUES
    (1, 'Администратор'),
    (2, 'Пользователь'),
    (4, 'Аудитор');

INSERT INTO audit_event_category (id, strid, desc) VALUES
    (1, 'system',        'Системные события'),
    (2, 'security',      'События безопасности'),
    (3, 'configuration', 'Изменение конфигурации'),
    (4, 'journals',      'Журналы'),
    (5, 'users',         'Учётные записи');

INSERT INTO audit_event_type (id, strid, desc, result, category) VALUES
    (1,  'service_started',               'Служба запущена',                               1, 1),
    (2,  'service_start_failed',          'Ошибка запуска службы',                         0, 1),
    (3,  'service_stopped',               'Служба остановлена',                            1, 1),
    (4,  'service_stop_failed',           'Ошибка остановки службы',                       0, 1),
    (5,  'service_restarted',             'Служба перезапущена',                           1, 1),
    (6,  'service_restart_failed',        'Ошибка перезапуска службы',                     0, 1),
    (7,  'user_logged_in',                'Вход пользователя в систему',                   1, 2),
    (8,  'user_login_failed',             'Неудачная попытка входа',                       0, 2),
    (9,  'net_mode_changed',              'Изменён сетевой режим',                         1, 3),
    (10, 'integrity_test_succeed',        'Контроль целостности пройден',                  1, 2),
    (11, 'integrity_test_failed',         'Нарушена целостность файлов',                   0, 2),
    (12, 'self_test_succeed',             'Самотестирование пройдено',                     1, 1),
    (13, 'self_test_failed',              'Самотестирование не пройдено',                  0, 1),
    (14, 'journal_audit_overflow',        'Превышен размер журнала аудита',                0, 4),
    (15, 'journal_audit_cleared',         'Журнал аудита очищен',                          1, 4),
    (16, 'rule_added',                    'Добавлено правило фильтрации',                  1, 3),
    (17, 'rule_edited',                   'Изменено правило фильтрации',                   1, 3),
    (18, 'rule_deleted',                  'Удалено правило фильтрации',                    1, 3),
    (19, 'config_imported',               'Загружена конфигурация',                        1, 3),
    (20, 'journal_audit_corrupted',       'Нарушена целостность журнала аудита',           0, 2),
    (21, 'block_traffic_enable',          'Включена блокировка трафика',                   1, 2),
    (22, 'block_traffic_disable',         'Отключена блокировка трафика',                  1, 2),
    (23, 'journal_traffic_overflow',      'Превышен размер журнала трафика',               0, 4),
    (24, 'journal_traffic_cleared',       'Журнал трафика очищен',                         1, 4),
    (25, 'config_exported',               'Выгружена конфигурация',                        1, 3),
    (26, 'journal_audit_read',            'Просмотр журнала аудита',                       1, 4),
    (27, 'journal_audit_read_failed',     'Ошибка чтения журнала аудита',                  0, 4),
    (28, 'user_added',                    'Добавлен пользователь',                         1, 5),
    (29, 'user_add_failed',               'Ошибка добавления пользователя',                0, 5),
    (30, 'user_deleted',                  'Удалён пользователь',                           1, 5),
    (31, 'user_delete_failed',            'Ошибка удаления пользователя',                  0, 5),
    (32, 'user_edited',                   'Изменён пользователь',                          1, 5),
    (33, 'user_edit_failed',              'Ошибка изменения пользователя',                 0, 5),
    (34, 'journal_traffic_read',          'Просмотр журнала трафика',                      1, 4),
    (35, 'journal_traffic_read_failed',   'Ошибка чтения журнала трафика',                 0, 4),
    (36, 'user_list_read',                'Просмотр списка пользователей',                 1, 5),
    (37, 'user_list_read_failed',         'Ошибка чтения списка пользователей',            0, 5),
    (38, 'login_locked',                  'Вход временно заблокирован',                    0, 2),
    (39, 'login_unlocked',                'Блокировка входа снята',                        1, 2),
    (40, 'update_settings_changed',       'Изменены настройки обновления',                 1, 3),
    (41, 'update_settings_change_failed', 'Ошибка изменения настроек обновления',          0, 3),
    (42, 'settings_changed',              'Изменены настройки',                            1, 3),
    (43, 'settings_change_failed',        'Ошибка изменения настроек',                     0, 3),
    (44, 'refbook_added',                 'Добавлен справочник',                           1, 3),
    (45, 'refbook_edited',                'Изменён справочник',                            1, 3),
    (46, 'refbook_deleted',               'Удалён справочник',                             1, 3),
    (47, 'user_logged_out',               'Выход пользователя из системы',                 1, 2),
    (48, 'self_test_started',             'Запуск самотестирования',                       1, 1),
    (49, 'audit_started',                 'Запуск функций аудита',                         1, 1),
    (50, 'rules_not_applied',             'Правила не применены',                          0, 1),
    (51, 'rules_applied',                 'Правила применены',                             1, 1);

-- Every key that the programs only update must come with the file; the others are shipped
-- with their documented initial values too.
INSERT INTO settings (name, value) VALUES
    ('net_mode',                      '0'),
    ('old_mode',                      '0'),
    ('is_block_by_kesl',              '0'),
    ('unblock_traffic_last_time',     ''),
    ('antivirus_watch',               '0'),
    ('selftest_period',               '86400'),
    ('register_successful_selftests', '1'),
    ('ravlo_watch',                   '1'),
    ('size_journal_aud',              '100000'),
    ('journal_event_agg',             '0'),
    ('journal_event_size',            '0'),
    ('aud_sec_live',                  '0'),
    ('journal_traffic_size',          '100000'),
    ('journal_traffic_del_size',      '1000'),
    ('sec_live_traf',                 '86400'),
    ('server_address',                ''),
    ('server_period',                 '-1'),
    ('server_last_request',           ''),
    ('server_local_priority',         '-1'),
    ('settings_file_hash',            '');

-- The two reserved address books: the console's port-hiding rule refers to them by these ids.
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (0, 'Мой компьютер',     'Мой компьютер',     0, 1),
    (1, 'Другие компьютеры', 'Другие компьютеры', 0, 1);

-- The default action of each network mode, as a configuration import re-creates them.
INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
    (1, '', 'DROP',   'Действие по умолчанию', 1, 0, 4, 0, 0),
    (2, '', 'DROP',   'Действие по умолчанию', 1, 1, 4, 0, 0),
    (3, '', 'ACCEPT', 'Действие по умолчанию', 1, 2, 4, 0, 0);

COMMIT;
