#!/usr/bin/env python3
"""The log prefix check names every planted stale prefix and passes the right and the allowed ones."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "check-log-prefixes.py"))

# Each planted statement ends in a marker comment: "stale" ones must be reported on their line,
# "fine" ones must not.
SOURCE = r'''#include "Widget.h"

namespace Ui {

Widget::Widget(int size)
    : m_size(size)
{
    LOG_DEBUG("Widget::Widget - made"); // fine: a constructor names itself
}

Widget::~Widget()
{
    LOG_DEBUG("Widget::~Widget(): gone"); // fine
}

void Widget::paint(int x)
{
    if (x > 0) {
        LOG_INFO("Widget::paint - " << x); // fine
    }
    LOG_WARN("Widget::draw - renamed long ago"); // stale
    auto later = [this]() {
        LOG_ERROR("Ui::Widget::paint: from the lambda"); // fine: a lambda is its function's
    };
    later();
    LOG_ERROR(
        "Widget::resize: on the next line"); // stale
}

int Widget::size() const
{
    LOG_DEBUG("Widget::paint - the function above's"); // stale
    LOG_DEBUG("size is " << m_size); // fine: no prefix
    LOG_DEBUG("Gadget::size - quoted word for word"); // fine: allowed
    LOG_DEBUG("Gadget::size - not the allowed text"); // stale
    return m_size;
}

} // namespace Ui
'''

HEADER = r'''#pragma once

template <typename T> class Stack {
public:
    void pop()
    {
        LOG_DEBUG("Stack::pop - empty"); // fine
    }

    void push(T)
    {
        LOG_DEBUG("Stack::pop - full"); // stale
    }
};
'''

ALLOW = '''# a comment line
ui/Widget.cpp: "Gadget::size - quoted word for word"  # quoted text
'''


class CheckLogPrefixes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-log-prefixes-")
        self.write("ui/Widget.cpp", SOURCE)
        self.write("ui/Stack.h", HEADER)
        self.allow = self.write("allowed.txt", ALLOW)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as handle:
            handle.write(text)
        return full

    def run_check(self, allow):
        return subprocess.run([sys.executable, SCRIPT, "--root", self.root, "--allow", allow],
                              capture_output=True, text=True)

    @staticmethod
    def planted(text, path, marker):
        lines = []
        for number, line in enumerate(text.split("\n"), 1):
            if "// " + marker in line:
                # A statement split over lines is reported at its LOG_ line.
                start = number if "LOG_" in line else number - 1
                lines.append("%s:%d:" % (path, start))
        return lines

    def reported(self, output):
        return sorted(line.split(" ", 1)[0] for line in output.splitlines() if " names another function" in line)

    def test_stale_prefixes_are_named_with_file_and_line(self):
        result = self.run_check(self.allow)
        expected = sorted(self.planted(SOURCE, "ui/Widget.cpp", "stale") + self.planted(HEADER, "ui/Stack.h", "stale"))
        self.assertEqual(self.reported(result.stdout), expected, result.stdout)
        self.assertEqual(result.returncode, 1)
        self.assertIn("stale: 5, allowed as quoted: 1", result.stdout)

    def test_the_allowed_text_is_reported_without_its_entry(self):
        result = self.run_check(self.write("empty.txt", ""))
        self.assertIn("ui/Widget.cpp:%d:" % (SOURCE.split("\n").index(
            '    LOG_DEBUG("Gadget::size - quoted word for word"); // fine: allowed') + 1), result.stdout)
        self.assertIn("stale: 6, allowed as quoted: 0", result.stdout)

    def test_a_tree_of_right_prefixes_passes(self):
        fine = "\n".join(line for line in SOURCE.split("\n") if "// stale" not in line and "Gadget" not in line)
        fine = fine.replace('    LOG_ERROR(\n', '')
        self.write("ui/Widget.cpp", fine)
        self.write("ui/Stack.h", "\n".join(line for line in HEADER.split("\n") if "// stale" not in line))
        result = self.run_check(self.write("empty.txt", ""))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, "")

    def test_an_allow_list_entry_that_matches_nothing_is_reported(self):
        allow = self.write("stale-entry.txt", ALLOW + 'ui/Widget.cpp: "Widget::gone - mended long ago"  # quoted text\n')
        result = self.run_check(allow)
        self.assertIn('ui/Widget.cpp: allow-list entry "Widget::gone - mended long ago" matches no stale prefix',
                      result.stdout)
        self.assertEqual(result.returncode, 1)

    def test_a_malformed_allow_list_entry_is_an_error(self):
        result = self.run_check(self.write("bad.txt", "ui/Widget.cpp Gadget::size\n"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("bad.txt:1: not an allow-list entry", result.stdout)


if __name__ == "__main__":
    unittest.main()
