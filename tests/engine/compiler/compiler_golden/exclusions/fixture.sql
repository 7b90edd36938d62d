-- Books with exceptions: each exception narrows every line of its rule.
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
  (10, 'two of three',      '',               0, 1),
  (11, '10.0.0.1',          '10.0.0.1',       0, 0),
  (12, '10.0.0.2',          '10.0.0.2',       0, 0),
  (13, '10.0.0.3',          '10.0.0.3',       0, 0),
  (14, 'not the lan',       '',               0, 1),
  (15, '192.168.0.0/16',    '192.168.0.0/16', 0, 0),
  (16, 'lan but servers',   '',               0, 1),
  (17, '10.1.0.0/16',       '10.1.0.0/16',    0, 0),
  (18, 'servers',           '',               0, 1),
  (19, '10.1.1.0/24',       '10.1.1.0/24',    0, 0),
  (20, '10.1.1.10',         '10.1.1.10',      0, 0),
  (30, 'tcp but web',       '',               1, 1),
  (31, 'TCP.any:any',       'TCP.any:any',    1, 0),
  (32, 'TCP.any:80',        'TCP.any:80',     1, 0),
  (40, 'work but lunch',    '',               2, 1),
  (41, 'work',              'Еженедельно 08:00-17:00 по Пн, Вт, Ср, Чт, Пт', 2, 0),
  (42, 'lunch',             'Еженедельно 12:00-13:00 по Пн, Вт, Ср, Чт, Пт', 2, 0);
INSERT INTO links (linktype, src, dst) VALUES
  (1, 10, 11), (1, 10, 12), (2, 10, 13),
  (2, 14, 15),
  (1, 16, 17), (2, 16, 18), (1, 18, 19), (2, 18, 20),
  (4, 30, 31), (8, 30, 32),
  (16, 40, 41), (32, 40, 42),
  (64, 20, 10),
  (64, 21, 14), (256, 21, 30),
  (128, 22, 16),
  (512, 23, 40);
INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order]) VALUES
  (20, 'ACCEPT', 'two of three',        1, 1, 2, 1),
  (21, 'DROP',   'tcp but web from outside the lan', 1, 1, 2, 2),
  (22, 'ACCEPT', 'lan but servers',     1, 1, 2, 3),
  (23, 'LOG',    'work but lunch',      1, 1, 2, 4);
