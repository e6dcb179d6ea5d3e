-- Reassignments of the demo businesses: objects given up and the ones to use instead.

INSERT INTO relink (id_link, type, id_old, id_new, id_business_old, id_business_new,
  last_updated) VALUES
  (1, 5, 5, 3, 1, 1, {{DT:2026-10-15 12:00:00}}),
  (2, 3, 3, 1, 1, 1, {{DT:2026-10-20 09:30:00}}),
  (3, 2, 4, 2, 1, 1, {{DT:2026-11-01 10:00:00}}),
  (4, 8, 5, 4, 1, 1, {{DT:2026-11-18 15:45:00}}),
  (5, 3, 6, 4, 2, 2, {{DT:2026-10-25 11:00:00}}),
  (6, 5, 8, 7, 2, 2, {{DT:2026-11-30 16:20:00}});
