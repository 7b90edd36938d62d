-- The management server found a broken audit hash before this start.
INSERT INTO audit (user_id, object, argument, action) VALUES (-1, 'Система', '', 20);
