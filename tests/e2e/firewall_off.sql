-- Network mode 3 (firewall off): the engine loads no rules, so a test's own rules are the only ones.
UPDATE settings SET value = '3' WHERE name = 'net_mode';
