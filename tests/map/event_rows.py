#!/usr/bin/env python3
"""Holds the audit event codes of common/event_type.h against the rows of "audit_event_type" in db/fw_aud.sql.

The audit journal's page lists only the rows whose code has its type and that type its category, so a code
without its row vanishes from every console's journal, and a row without its code is a type that nothing
registers. The database definition is read by SQLite itself, into memory.

  event_rows.py [--source DIR]    exit status 1 and one line per fault, 0 and a count when they agree
"""

import argparse
import os
import re
import sqlite3
import sys

HEADER = os.path.join("common", "event_type.h")
DATABASE = os.path.join("db", "fw_aud.sql")
ENUM = re.compile(r"enum\s+EventType\b[^{]*\{([^}]*)\}")
CODE = re.compile(r"^\s*(kEvent\w+)\s*=\s*(\d+)\s*,?\s*(//.*)?$")


class ReadError(Exception):
    pass


def event_codes(header_text):
    """Code -> name of every enumerator of EventType."""
    match = ENUM.search(header_text)
    if not match:
        raise ReadError(f"{HEADER}: no enum EventType")
    codes = {}
    for line in match.group(1).splitlines():
        if not line.strip() or line.strip().startswith("//"):
            continue
        code = CODE.match(line)
        if not code:
            raise ReadError(f"{HEADER}: \"{line.strip()}\" is no \"kEventName = number,\"")
        name, number = code.group(1), int(code.group(2))
        if number in codes:
            raise ReadError(f"{HEADER}: {name} and {codes[number]} are both {number}")
        codes[number] = name
    return codes


def event_rows(sql_text):
    """Id -> (strid, category id or None when the category has no row) of every row of audit_event_type."""
    database = sqlite3.connect(":memory:")
    try:
        database.executescript(sql_text)
        return {row[0]: (row[1], row[2]) for row in database.execute(
            "SELECT t.id, t.strid, c.id FROM audit_event_type t LEFT JOIN audit_event_category c ON c.id = t.category")}
    except sqlite3.Error as error:
        raise ReadError(f"{DATABASE}: {error}")
    finally:
        database.close()


def faults(header_text, sql_text):
    """The disagreements, one line each; and the number of codes."""
    codes, rows = event_codes(header_text), event_rows(sql_text)
    found = []
    for number, name in sorted(codes.items()):
        if number not in rows:
            found.append(f"{HEADER}: {name} = {number} has no row in audit_event_type of {DATABASE}")
        elif rows[number][1] is None:
            found.append(f"{DATABASE}: the row {number} ('{rows[number][0]}') of audit_event_type has a category "
                         "that audit_event_category lacks")
    for number, (strid, _) in sorted(rows.items()):
        if number not in codes:
            found.append(f"{DATABASE}: the row {number} ('{strid}') of audit_event_type has no code in {HEADER}")
    return found, len(codes)


def check(source):
    with open(os.path.join(source, HEADER), encoding="utf-8") as header, \
            open(os.path.join(source, DATABASE), encoding="utf-8") as sql:
        return faults(header.read(), sql.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    try:
        found, count = check(os.path.abspath(parser.parse_args().source))
    except ReadError as error:
        print(error)
        return 1
    for fault in found:
        print(fault)
    if found:
        print(f"{len(found)} audit event codes or rows disagree")
        return 1
    print(f"{count} audit event codes, each with its row and category")
    return 0


if __name__ == "__main__":
    sys.exit(main())
