-- Two audit rows with their hashes, and the second one changed afterwards: its stored hash is that of
-- "request_broker", but the row now says "netfilter".
INSERT INTO audit (id, user_id, object, argument, action) VALUES (1, -1, 'Система', '', 49);
INSERT INTO hash_audit (id, hash) VALUES (1, 'A25AA60BF0137FFAF9B65205C364261A');
INSERT INTO audit (id, user_id, object, argument, action) VALUES (2, -1, 'Система', 'netfilter', 1);
INSERT INTO hash_audit (id, hash) VALUES (2, '3664144F703E95B53D2F02E098297A9F');
