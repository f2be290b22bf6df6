"""Shared by the content tools: writing rows into the configuration file by hand-kept lines."""
import json
import os
from collections import OrderedDict


def lang(rows, key, en, zh):
    rows[key] = OrderedDict(id=key, chinese=zh, english=en)


def write_json(path, doc, indent=2):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=indent, ensure_ascii=False)
        f.write("\n")


def write_list(path, items):
    with open(path, "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(x, ensure_ascii=False) for x in items) + "\n]\n")


def write_rows(path, additions):
    """Adds or replaces rows in the configuration file and leaves every other line as it is (the
    file is edited by hand): a keyed row on one line, a grouped id as its list with one row a line;
    a missing table is added at the end. additions: table -> {key: row or [rows]}."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for table, rows in additions.items():
        head = f"  {json.dumps(table)}: {{"
        for i, l in enumerate(lines):
            if l.rstrip(",") == head + "}":
                lines[i:i + 1] = [head, "  }" + ("," if l.endswith(",") else "")]
        if head not in lines:
            close = max(i for i, l in enumerate(lines) if l == "}")
            if not lines[close - 1].endswith(","):
                lines[close - 1] += ","
            lines[close:close] = [head, "  }"]
        start = lines.index(head)
        end = start + 1
        while lines[end] not in ("  }", "  },"):
            end += 1
        for key, row in rows.items():
            key_head = f"    {json.dumps(key, ensure_ascii=False)}: "
            if isinstance(row, list):
                text = [key_head + "["] + [f"      {json.dumps(r, ensure_ascii=False)}" +
                                           ("," if i + 1 < len(row) else "") for i, r in enumerate(row)] + ["    ]"]
            else:
                text = [key_head + json.dumps(row, ensure_ascii=False)]
            at = next((i for i in range(start + 1, end) if lines[i].startswith(key_head)), None)
            if at is not None:
                last = at
                if lines[at].rstrip(",").endswith("["):
                    while lines[last].strip() not in ("]", "],"):
                        last += 1
                text[-1] += "," if lines[last].endswith(",") else ""
                lines[at:last + 1] = text
                end += len(text) - (last + 1 - at)
            else:
                if end - 1 > start and not lines[end - 1].endswith(","):
                    lines[end - 1] += ","
                lines[end:end] = text
                end += len(text)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
