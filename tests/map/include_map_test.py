"""The include test on small trees of its own: what it lets pass, what it refuses and how it says so, in a git
checkout and in a plain folder, each under a path with a space."""

import os
import subprocess
import tempfile
import textwrap
import unittest

import include_map

MAP = """\
        # Architecture

        | folder | holds | may use |
        |---|---|---|
        | base/ | the bottom | the C++ library |
        | low/, low_extra/ | one room of two folders | base/ |
        | mid/ | the middle | low*/, Qt Core |
        | app/ (top) | main | app/*/, mid/ |
        | app/part/ | a part | mid/ |
        | tests/ | the tests | base/, low/, mid/, app/, app/*/ |

        | store | header | holds | used by |
        |---|---|---|---|
        | `LowStore` | `low/low_store.h` | the rows | mid/mid.*, tests/ |
        """

TREE = {
    "base/base.h": "#pragma once\n",
    "low/low.h": '#include "base.h"\n',
    "low/low_store.h": '#include "base.h"\n',
    "low/low_store.cpp": '#include "low_store.h"\n',
    "low_extra/extra.cpp": '#include "low.h"\n#include <base.h>\n',
    "mid/mid.h": '#include "low.h"\n',
    "mid/mid.cpp": '#include "mid.h"\n#include "base.h"\n#include <openssl/md5.h>\n#include "generated.moc"\n'
                   '#include "low_store.h"\n',
    "app/part/part.h": '#include "mid.h"\n',
    "app/main.cpp": '#include "part.h"\n#include "base.h"\n',
    "tests/mid_test.cpp": '#include "mid.h"\n#include "part.h"\n#include "low_store.h"\n',
    "low/CMakeLists.txt": "add_library(low STATIC low.cpp)\ntarget_link_libraries(low PUBLIC base)\n",
    "base/CMakeLists.txt": "add_library(base INTERFACE)\n",
    "mid/CMakeLists.txt": "add_library(mid STATIC mid.cpp) # (Qt Core)\n"
                          "target_link_libraries(mid\n  PUBLIC low Qt5::Core\n  PRIVATE OpenSSL::Crypto)\n",
    "app/CMakeLists.txt": "add_subdirectory(part)\nadd_executable(app main.cpp)\n"
                          "target_link_libraries(app PRIVATE part mid)\n",
    "app/part/CMakeLists.txt": "add_library(part STATIC part.h)\ntarget_link_libraries(part PUBLIC mid)\n",
    "tests/CMakeLists.txt": "add_executable(mid_test mid_test.cpp)\ntarget_link_libraries(mid_test PRIVATE part)\n",
}


class IncludeMap(unittest.TestCase):
    def make_tree(self, files, git, map_text=MAP):
        folder = tempfile.TemporaryDirectory(prefix="include map ")
        self.addCleanup(folder.cleanup)
        root = folder.name
        for path, text in {**files, "docs/ARCHITECTURE.md": textwrap.dedent(map_text)}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        if git:
            subprocess.run(["git", "init", "-q", root], check=True)
            os.makedirs(os.path.join(root, "build", "gen"))
            with open(os.path.join(root, ".gitignore"), "w") as f:
                f.write("/build/\n")
            # A build's copy of a header is no second header of that name.
            with open(os.path.join(root, "build", "gen", "mid.h"), "w") as f:
                f.write('#include "part.h"\n')
            subprocess.run(["git", "-C", root, "add", "-A"], check=True)
        return root

    def test_a_tree_that_keeps_its_map_passes(self):
        for git in (True, False):
            with self.subTest(git=git):
                faults, includes, links, rooms = include_map.check(self.make_tree(TREE, git))
                self.assertEqual(faults, [])
                self.assertEqual((includes, links, rooms), (15, 6, 6))

    def test_each_fault_is_named_with_its_file_line_and_rule(self):
        at = "docs/ARCHITECTURE.md line"
        cases = [
            ("an include upwards", {"low/low.cpp": '#include "low.h"\n\n#include "mid.h"\n'},
             [f'low/low.cpp:3: #include "mid.h" (mid/mid.h): low/, low_extra/ may not use mid/; {at} 6 lets it '
              "use base/"]),
            ("between two parts of the top", {"app/part/other.cpp": '#include "base.h"\n#  include <main_only.h>\n',
                                              "app/main_only.h": "#pragma once\n"},
             [f'app/part/other.cpp:2: #include "main_only.h" (app/main_only.h): app/part/ may not use app/ (top); '
              f"{at} 9 lets it use mid/"]),
            ("into the tests", {"base/base.cpp": '#include "base.h"\n#include "tests/fixture.h"\n',
                                "tests/fixture.h": "#pragma once\n"},
             [f'base/base.cpp:2: #include "tests/fixture.h" (tests/fixture.h): base/ may not use tests/; {at} 5 '
              "lets it use nothing of ours"]),
            ("an include upwards by a relative path", {"low/low.cpp": '#include "../mid/mid.h"\n'},
             [f'low/low.cpp:1: #include "../mid/mid.h" (mid/mid.h): low/, low_extra/ may not use mid/; {at} 6 lets '
              "it use base/"]),
            ("a relative include beside the file wins over a header of the same name",
             {"app/part/sub/low.h": "#pragma once\n", "app/part/sub/use.cpp": '#include "low.h"\n',
              "base/use.cpp": '#include "../app/part/sub/low.h"\n'},
             ["low/low.h: the header name low.h also stands for app/part/sub/low.h",
              'base/use.cpp:1: #include "../app/part/sub/low.h" (app/part/sub/low.h): base/ may not use '
              f"app/part/; {at} 5 lets it use nothing of ours"]),
            ("a link upwards", {"low/CMakeLists.txt": "add_library(low STATIC low.cpp)\n\n"
                                                      "target_link_libraries(low PUBLIC base\n  PRIVATE mid)\n"},
             [f"low/CMakeLists.txt:3: target_link_libraries(low ... mid) (mid/CMakeLists.txt): low/, low_extra/ may "
              f"not use mid/; {at} 6 lets it use base/"]),
            ("a link added to a target of another folder",
             {"tests/CMakeLists.txt": "add_executable(mid_test mid_test.cpp)\n"
                                      "target_link_libraries(mid_test PRIVATE part)\ntarget_link_libraries(base "
                                      "INTERFACE low)\n"},
             [f"tests/CMakeLists.txt:3: target_link_libraries(base ... low) (low/CMakeLists.txt): base/ may not use "
              f"low/, low_extra/; {at} 5 lets it use nothing of ours"]),
            ("a header name twice", {"app/part/mid.h": "#pragma once\n"},
             ["mid/mid.h: the header name mid.h also stands for app/part/mid.h"]),
            ("a folder that the map does not name", {"other/other.cpp": '#include "base.h"\n'},
             ['other/other.cpp: in no folder of the table "Folders" of docs/ARCHITECTURE.md']),
            ("a file below the top of a top-only row", {"app/new/new.cpp": "int x;\n"},
             ['app/new/new.cpp: in no folder of the table "Folders" of docs/ARCHITECTURE.md']),
            ("a store that the file is not listed for",
             {"app/part/part.cpp": '#include "part.h"\n#include "low_store.h"\n'},
             ['app/part/part.cpp:2: #include "low_store.h" (low/low_store.h): the store LowStore is not for '
              f"app/part/part.cpp; {at} 14 lets mid/mid.*, tests/ use it"]),
            ("a store's neighbour in its own folder", {"low/low.cpp": '#include "low_store.h"\n'},
             ['low/low.cpp:1: #include "low_store.h" (low/low_store.h): the store LowStore is not for '
              f"low/low.cpp; {at} 14 lets mid/mid.*, tests/ use it"]),
        ]
        for name, planted, expected in cases:
            for git in (True, False):
                with self.subTest(name, git=git):
                    faults = include_map.check(self.make_tree({**TREE, **planted}, git))[0]
                    self.assertEqual(faults, expected)

    def test_a_map_that_cannot_hold_is_refused(self):
        cases = [
            ("a circle", ("| base/ | the bottom | the C++ library |", "| base/ | the bottom | app/part/ |"),
             "docs/ARCHITECTURE.md: the table goes round in a circle: base/ -> app/part/ -> mid/ -> "
             "low/, low_extra/ -> base/"),
            ("a folder the table lacks", ("| mid/ | the middle | low*/, Qt Core |", "| mid/ | the middle | lower/ |"),
             'docs/ARCHITECTURE.md:7: mid/ may use "lower/", which is no folder of the table'),
            ("a row that names no folder", ("| mid/ | the middle |", "| the middle | mid |"),
             'docs/ARCHITECTURE.md:7: "the middle" is no folder (a folder ends with "/")'),
            ("no table", ("| folder | holds | may use |", "| room | holds | uses |"),
             'docs/ARCHITECTURE.md: no table headed "folder" with a column "may use"'),
            ("a store without its header", ("`low/low_store.h`", "`low/gone.h`"),
             'docs/ARCHITECTURE.md:14: the store LowStore names "low/gone.h", which is no file'),
            ("a store user that is no file", ("mid/mid.*, tests/", "mid/gone.*, tests/"),
             'docs/ARCHITECTURE.md:14: the store LowStore lets "mid/gone.*" use it, which names no file'),
        ]
        for name, (old, new), message in cases:
            with self.subTest(name):
                root = self.make_tree(TREE, git=False, map_text=MAP.replace(old, new))
                with self.assertRaises(include_map.MapError) as raised:
                    include_map.check(root)
                self.assertEqual(str(raised.exception), message)

    def test_the_command_fails_with_its_faults_and_passes_with_a_count(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_map.py")
        root = self.make_tree({**TREE, "mid/up.cpp": '#include "part.h"\n'}, git=True)
        failed = subprocess.run(["python3", script, "--source", root], capture_output=True, text=True)
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(failed.stdout.splitlines()[-1], "1 includes, links or files break the map")
        os.remove(os.path.join(root, "mid", "up.cpp"))
        passed = subprocess.run(["python3", script, "--source", root], capture_output=True, text=True)
        self.assertEqual((passed.returncode, passed.stdout),
                         (0, "15 includes and 6 links of ours in 6 rooms, all as the map allows\n"))


if __name__ == "__main__":
    unittest.main()
