-- The statistics template, copied to stats.db on first start.
-- START and FINISH have INTEGER affinity so that the quoted counts the program
-- writes are stored, compared and ordered as numbers.
CREATE TABLE FILES (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    FILENAME TEXT    NOT NULL,
    START    INTEGER NOT NULL DEFAULT 0,
    FINISH   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX FILES_FILENAME ON FILES (FILENAME);
