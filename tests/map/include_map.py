#!/usr/bin/env python3
"""Holds the C++ includes and the CMake link lines of a checkout against the tables "Folders" and "Stores" of
docs/ARCHITECTURE.md.

The table's first column names the rooms (one or more folders each; "engine/ (top)" is only the files directly
in engine/), its column "may use" the rooms a room may include from: the items that end with "/", shell
patterns allowed ("crg_*/", "engine/*/", "*/"); the other items are libraries from outside, for people to read.
What a room may use carries through: a room may use what the rooms it uses may use. Header names are unique
across the tree, so an include names its header by the base name; a quoted include is first looked for beside
the file that includes it, as the compiler does ("../pages/request_reply.h"). A CMake target belongs to the room
of the CMakeLists.txt that adds it, and `target_link_libraries` may name only the targets of the rooms it may use.
The table "Stores" (headed store | header | ... | used by) names each store of the data layer by its header and
the files that may include it: folders (ending with "/") and files, shell patterns allowed ("x/page.*"); a
store's own source files may always include it.

  include_map.py [--source DIR]            exit status 1 and one line per fault, 0 and a summary when it holds
  include_map.py [--source DIR] --graph    the includes as folder -> folder edges with their counts
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys
from collections import Counter
from dataclasses import dataclass, field

MAP = os.path.join("docs", "ARCHITECTURE.md")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx")
HEADER_SUFFIXES = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.IGNORECASE)
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                  "debug", "optimized", "general"}
FOLDER = re.compile(r"^([A-Za-z0-9_.-]+/)+$")
TOP = "(top)"


@dataclass
class Room:
    name: str  # the first cell as the map writes it
    folders: list  # (folder ending in "/", only its own files)
    uses: list = field(default_factory=list)  # patterns as written
    line: int = 0


@dataclass
class Store:
    name: str  # the first cell as the map writes it
    header: str  # the path of its header
    users: list  # folders and file patterns as written
    line: int = 0


class MapError(Exception):
    pass


def tracked_files(source):
    """The paths, relative to source and with "/", of the files git knows (tracked, or new and not ignored);
    outside a git checkout every file below source but the build folders."""
    try:
        listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                 check=True, capture_output=True).stdout
        return sorted({p for p in listing.decode("utf-8", "surrogateescape").split("\0")
                       if p and os.path.isfile(os.path.join(source, p))})
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(".") and not d.startswith("build"))
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/"))
    return sorted(found)


def split_cell(cell):
    return [item.strip().strip("`").strip() for item in cell.split(",") if item.strip()]


def table_rows(map_text, first, column):
    """(line number, cells) of each row of the map's table headed `first` with a column `column`, and that
    column's index; None when the map has no such table."""
    lines = map_text.splitlines()
    for number, line in enumerate(lines):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("|") and cells[0] == first and column in cells:
            break
    else:
        return None
    rows = []
    for offset, line in enumerate(lines[number + 2:]):
        if not line.startswith("|"):
            break
        rows.append((number + 3 + offset, [c.strip() for c in line.strip().strip("|").split("|")]))
    return rows, cells.index(column)


def read_rooms(map_text):
    """The rooms of the map's table "Folders" (the table headed folder | ... | may use)."""
    table = table_rows(map_text, "folder", "may use")
    if table is None:
        raise MapError(f"{MAP}: no table headed \"folder\" with a column \"may use\"")
    rows, uses_column = table
    rooms = []
    for number, cells in rows:
        room = Room(name=cells[0], folders=[], line=number)
        for item in split_cell(cells[0]):
            top_only = item.endswith(TOP)
            folder = item[:-len(TOP)].strip() if top_only else item
            if not FOLDER.match(folder):
                raise MapError(f"{MAP}:{room.line}: \"{item}\" is no folder (a folder ends with \"/\")")
            room.folders.append((folder, top_only))
        if len(cells) > uses_column:
            room.uses = [item for item in split_cell(cells[uses_column]) if item.endswith("/")]
        rooms.append(room)
    return rooms


def read_stores(map_text, files):
    """The stores of the map's table "Stores" (headed store | header | ... | used by), none without it; raises on
    a header that is no file and on a user that names no file."""
    table = table_rows(map_text, "store", "used by")
    if table is None:
        return []
    rows, users_column = table
    stores = []
    for number, cells in rows:
        store = Store(name=cells[0].strip("`"), header=cells[1].strip("`"), line=number,
                      users=split_cell(cells[users_column]) if len(cells) > users_column else [])
        if store.header not in files:
            raise MapError(f"{MAP}:{number}: the store {store.name} names \"{store.header}\", which is no file")
        for pattern in store.users:
            if not any(may_include(path, pattern) for path in files):
                raise MapError(f"{MAP}:{number}: the store {store.name} lets \"{pattern}\" use it, which names no file")
        stores.append(store)
    return stores


def may_include(path, pattern):
    """Whether a file is one that a store's "used by" item names."""
    return path.startswith(pattern) if pattern.endswith("/") else fnmatch.fnmatchcase(path, pattern)


def store_faults(stores, edges):
    """One line for each include of a store's header by a file that its row does not name."""
    faults = []
    by_header = {store.header: store for store in stores}
    for path, number, text, header in edges:
        store = by_header.get(header)
        if store is None or path.rsplit(".", 1)[0] == header.rsplit(".", 1)[0]:
            continue
        if not any(may_include(path, pattern) for pattern in store.users):
            faults.append(f"{path}:{number}: #include \"{text}\" ({header}): the store {store.name} is not for "
                          f"{path}; {MAP} line {store.line} lets {', '.join(store.users) or 'nobody'} use it")
    return faults


def resolve_uses(rooms):
    """For each room, the set of rooms that it may use, directly or through others; raises on a pattern that
    names no room and on a circle."""
    direct = {}
    for room in rooms:
        direct[room.name] = set()
        for pattern in room.uses:
            matched = {other.name for other in rooms
                       if any(fnmatch.fnmatchcase(folder, pattern) for folder, _ in other.folders)}
            if not matched:
                raise MapError(f"{MAP}:{room.line}: {room.name} may use \"{pattern}\", which is no folder of the table")
            direct[room.name] |= matched - {room.name}
    reach = {}
    for room in rooms:
        seen, path_to = set(), {room.name: [room.name]}
        todo = [room.name]
        while todo:
            current = todo.pop()
            for used in sorted(direct[current]):
                if used == room.name:
                    circle = " -> ".join(path_to[current] + [used])
                    raise MapError(f"{MAP}: the table goes round in a circle: {circle}")
                if used not in seen:
                    seen.add(used)
                    path_to[used] = path_to[current] + [used]
                    todo.append(used)
        reach[room.name] = seen
    return reach


def room_of(path, rooms):
    """The room of a file: the row whose folder holds it most closely."""
    best, best_length = None, -1
    folder_of_file = path.rsplit("/", 1)[0] + "/" if "/" in path else ""
    for room in rooms:
        for folder, top_only in room.folders:
            holds = folder_of_file == folder if top_only else path.startswith(folder)
            if holds and len(folder) > best_length:
                best, best_length = room, len(folder)
    return best


def read_includes(source, path):
    """(line number, text as written, bracket) of each include of a file."""
    with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(2), match.group(1)


def header_index(files):
    """Header base name -> path, None for a name that stands for two headers; the faults of those names."""
    index, faults = {}, []
    for path in files:
        if path.endswith(HEADER_SUFFIXES):
            name = path.rsplit("/", 1)[-1]
            if name in index:
                faults.append(f"{path}: the header name {name} also stands for {index[name] or 'another header'}")
                index[name] = None
            else:
                index[name] = path
    return index, faults


def resolved_includes(source, files):
    """(file, line, text, header path) of every include of ours: "x.h" or <x.h> naming a header of the tree
    (an include of a name that stands for two headers is left to that name's fault); the faults of names."""
    index, faults = header_index(files)
    tracked = set(files)
    edges = []
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        folder = os.path.dirname(path)
        for number, text, bracket in read_includes(source, path):
            beside = os.path.normpath(os.path.join(folder, text)).replace(os.sep, "/")
            if bracket == '"' and beside in tracked:
                edges.append((path, number, text, beside))
                continue
            name = text.rsplit("/", 1)[-1]
            if bracket == "<" and "/" in text:
                continue  # a library's own path, such as <openssl/md5.h>
            header = index.get(name)
            if header and (text in (name, header) or header.endswith("/" + text)):
                edges.append((path, number, text, header))
    return edges, faults


def cmake_commands(source, path):
    """(line number, command in lower case, its arguments) of the target commands of a CMakeLists.txt."""
    with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
        text = "\n".join(line.split("#", 1)[0] for line in f.read().splitlines())
    for match in CMAKE_COMMAND.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1).lower(), match.group(2).split()


def cmake_links(source, files):
    """(CMakeLists.txt, line, target, the CMakeLists.txt that adds it, linked target, the CMakeLists.txt that adds
    that) of every link between two targets of ours."""
    lists = [path for path in files if path.rsplit("/", 1)[-1] == "CMakeLists.txt"]
    added, lines = {}, []
    for path in lists:
        for number, command, arguments in cmake_commands(source, path):
            if command == "target_link_libraries":
                lines.append((path, number, arguments))
            elif arguments:
                added[arguments[0]] = path
    links = []
    for path, number, arguments in lines:
        target = arguments[0] if arguments else None
        for item in arguments[1:]:
            if item not in CMAKE_KEYWORDS and item in added:
                links.append((path, number, target, added.get(target, path), item, added[item]))
    return links


def check(source):
    """The faults of a checkout against its map, one line each; the counts of includes, links and rooms."""
    with open(os.path.join(source, MAP), encoding="utf-8") as f:
        map_text = f.read()
    rooms = read_rooms(map_text)
    reach = resolve_uses(rooms)
    files = tracked_files(source)
    stores = read_stores(map_text, files)
    edges, faults = resolved_includes(source, files)
    for path in files:
        if path.endswith(SOURCE_SUFFIXES) and room_of(path, rooms) is None:
            faults.append(f"{path}: in no folder of the table \"Folders\" of {MAP}")

    def refusal(path, used_path):
        """Why the room of path may not use the room of used_path, or None when it may."""
        user, used = room_of(path, rooms), room_of(used_path, rooms)
        if user is None or used is None or user is used or used.name in reach[user.name]:
            return None
        allowed = ", ".join(user.uses) if user.uses else "nothing of ours"
        return f"{user.name} may not use {used.name}; {MAP} line {user.line} lets it use {allowed}"

    for path, number, text, header in edges:
        why = refusal(path, header)
        if why:
            faults.append(f"{path}:{number}: #include \"{text}\" ({header}): {why}")
    links = cmake_links(source, files)
    for path, number, target, target_added_in, linked, added_in in links:
        why = refusal(target_added_in, added_in)
        if why:
            faults.append(f"{path}:{number}: target_link_libraries({target} ... {linked}) ({added_in}): {why}")
    faults += store_faults(stores, edges)
    return faults, len(edges), len(links), len(rooms)


def folder_graph(source):
    """Counter of (folder, folder) over the includes between two folders."""
    edges, _ = resolved_includes(source, tracked_files(source))
    folder = lambda p: p.rsplit("/", 1)[0] if "/" in p else "."
    return Counter((folder(path), folder(header)) for path, _, _, header in edges if folder(path) != folder(header))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--graph", action="store_true", help="print the folder -> folder include edges")
    arguments = parser.parse_args()
    source = os.path.abspath(arguments.source)
    if arguments.graph:
        graph = folder_graph(source)
        for (user, used), count in sorted(graph.items()):
            print(f"{user} -> {used} {count}")
        print(f"{len(graph)} edges, {sum(graph.values())} includes")
        return 0
    try:
        faults, includes, links, rooms = check(source)
    except MapError as error:
        print(error)
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes, links or files break the map")
        return 1
    print(f"{includes} includes and {links} links of ours in {rooms} rooms, all as the map allows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
