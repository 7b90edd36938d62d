-- IPv6 books, books of both families, DNS names and "any".
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
  (10, 'v6 hosts',     '',                 0, 1),
  (11, 'fe80::1',      'fe80::1',          0, 0),
  (12, '2001:db8::/32', '2001:DB8:0::/32', 0, 0),
  (13, 'both',         '',                 0, 1),
  (14, '10.0.0.1',     '10.0.0.1',         0, 0),
  (15, 'intranet',     '',                 0, 1),
  (16, 'intranet.example', 'intranet.example', 0, 0),
  (17, 'lost.example', 'lost.example',     0, 0),
  (18, 'anything',     '',                 0, 1),
  (19, 'any',          'any',              0, 0),
  (20, 'net 10',       '',                 0, 1),
  (21, '10.0.0.0/8',   '10.0.0.0/8',       0, 0),
  (30, 'get',          '',                 1, 1),
  (31, 'TCP.any:80[2]', 'TCP.any:80[2]',   1, 0),
  (32, 'web',          '',                 1, 1),
  (33, 'TCP.any:443',  'TCP.any:443',      1, 0);
INSERT INTO links (linktype, src, dst) VALUES
  (1, 10, 11), (1, 10, 12),
  (1, 13, 14), (1, 13, 11),
  (1, 15, 16), (1, 15, 17),
  (1, 18, 19),
  (1, 20, 21),
  (4, 30, 31), (4, 32, 33),
  (64, 30, 10), (256, 30, 32),
  (128, 31, 13),
  (128, 32, 15), (256, 32, 32),
  (64, 33, 18), (128, 33, 0),
  (128, 34, 20), (256, 34, 30),
  (64, 35, 15), (256, 35, 30);
INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order]) VALUES
  (30, 'ACCEPT', 'web from v6 hosts',   1, 2, 2, 1),
  (31, 'DROP',   'to both',             1, 2, 2, 2),
  (32, 'ACCEPT', 'web to the intranet', 1, 2, 2, 3),
  (33, 'ACCEPT', 'anything to me',      1, 2, 2, 4),
  (34, 'DROP',   'no GET to net 10',    1, 2, 2, 5),
  (35, 'ACCEPT', 'GET from the intranet', 1, 2, 2, 6);
