#!/usr/bin/env python3
"""Counts CSkyChart's leaf fields: its non-static data members, where a member whose type is a
struct nested in CSkyChart counts as that struct's non-static data members (recursively); an
array, a pointer or a container counts as one field. Usage: count_chart_fields.py [CSkyChart.h] [-v]."""
import re, sys

args = [a for a in sys.argv[1:] if a != "-v"]
src = open(args[0] if args else "CSkyClasses/chart/CSkyChart.h").read()
src = re.sub(r"//[^\n]*", "", src)
start = src.index("class CSkyChart : public")
# Walk the class body, splitting statements at depth 1 and nested struct bodies.
i = src.index("{", start) + 1
def parse_body(i):
    """Returns (members, nested, end) for a body starting after '{'."""
    members, nested, stmt, depth = [], {}, "", 0
    while True:
        c = src[i]
        if c == "{":
            m = re.search(r"(?:struct|class)\s+(\w+)[^;{]*$", stmt)
            if m and "(" not in stmt:
                sub_members, sub_nested, i = parse_body(i + 1)
                nested[m.group(1)] = sub_members
                nested.update(sub_nested)
                # skip to ';' after the struct
                while src[i] != ";": i += 1
                stmt = ""
                i += 1
                continue
            # function body or initializer: skip balanced braces
            d = 0
            while True:
                if src[i] == "{": d += 1
                elif src[i] == "}":
                    d -= 1
                    if d == 0: break
                i += 1
            stmt += "{}"
            i += 1
            if "(" in stmt and "=" not in stmt.split("(")[0]:
                stmt = ""  # function definition
            continue
        if c == "}":
            return members, nested, i + 1
        if c == ";":
            members.append(" ".join(stmt.split()))
            stmt = ""
        else:
            stmt += c
        i += 1

members, nested, _ = parse_body(i)

def data_members(stmts):
    out = []
    for s in stmts:
        s = re.sub(r"^(public|private|protected):\s*", "", s)
        if not s or re.match(r"(static|using|friend|enum|typedef|template|virtual|explicit|constexpr|return)\b", s):
            continue
        if "operator" in s: continue
        head = s.split("=")[0]
        if "(" in head: continue  # function declaration
        # split declarators at top-level commas
        parts, depth, cur = [], 0, ""
        for ch in s:
            if ch in "<([{": depth += 1
            if ch in ">)]}": depth -= 1
            if ch == "," and depth == 0:
                parts.append(cur); cur = ""
            else:
                cur += ch
        parts.append(cur)
        first = parts[0].split("=")[0].strip()
        m = re.match(r"(.*?)([\w]+)\s*(\[[^\]]*\])*$", first)
        typ = m.group(1).strip()
        for k, p in enumerate(parts):
            name = re.match(r"\s*\**\s*(\w+)", p.split("=")[0] if k else first[len(typ):]).group(1)
            is_array = "[" in (p.split("=")[0] if k else first)
            out.append(("[]" if is_array else typ, name))
    return out

def leaves(typ, seen=()):
    base = typ.replace("const", "").strip()
    if base in nested and base not in seen:
        return sum(leaves(t, seen + (base,)) for t, _ in data_members(nested[base]))
    return 1

total = 0
for typ, name in data_members(members):
    n = leaves(typ)
    total += n
    if "-v" in sys.argv: print(f"{n:4d}  {typ} {name}")
print(total)
