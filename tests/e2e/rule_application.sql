-- Rules for the rule-application tests. Network mode 0: traffic from the peer namespace
-- (10.99.0.2) to UDP port 5000 is allowed, to TCP port 5001 dropped, ICMP allowed everywhere;
-- everything else meets the shipped default rule 1 (DROP). Network mode 2 (default rule 3,
-- ACCEPT): HTTP GET requests to TCP port 5005 are handed to the sensor.
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (10, 'Соседний компьютер', '', 0, 1),
    (11, 'peer',               '10.99.0.2', 0, 0),
    (20, 'UDP 5000',           '', 1, 1),
    (21, 'udp 5000',           'UDP.any:5000', 1, 0),
    (22, 'TCP 5001',           '', 1, 1),
    (23, 'tcp 5001',           'TCP.any:5001', 1, 0),
    (24, 'ICMP',               '', 1, 1),
    (25, 'icmp',               'ICMP.any:any', 1, 0),
    (26, 'HTTP GET 5005',      '', 1, 1),
    (27, 'get 5005',           'TCP.any:5005[2]', 1, 0);

INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
    (10, '', 'ACCEPT', 'UDP 5000 from the peer', 1, 0, 2, 1, 0),
    (11, '', 'DROP',   'TCP 5001 from the peer', 1, 0, 2, 2, 0),
    (12, '', 'ACCEPT', 'ICMP',                   1, 0, 2, 3, 0),
    (13, '', 'ACCEPT', 'HTTP GET to 5005',       1, 2, 2, 1, 0);

INSERT INTO links (linktype, src, dst) VALUES
    (1, 10, 11), (4, 20, 21), (4, 22, 23), (4, 24, 25), (4, 26, 27),
    (64, 10, 10), (256, 10, 20),
    (64, 11, 10), (256, 11, 22),
    (256, 12, 24),
    (256, 13, 26);
