#!/usr/bin/env python3
"""Makes the figures face: a copy of Inter whose default digits are its tabular ones.

Qt 6.4 cannot switch on the OpenType feature "tnum", so amounts would be set in proportional digits and
never line up in columns. This script applies Inter's own "tnum" substitutions to the character map
(digits, and the comma, point, colon and semicolon that share their width) and renames the family, so
that the program can ask for tabular figures by family name.

The output is committed; the build does not run this script. Needs fontTools (Debian: python3-fonttools):

    /usr/bin/python3 tools/make_tabular_font.py /usr/share/fonts/opentype/inter resources/fonts
"""

import argparse
import pathlib
import sys

from fontTools.ttLib import TTFont

FAMILY = "Orvanta Figures"
PS_FAMILY = "OrvantaFigures"
# Source file stem -> (style name, weight class). Only the weights that figures are set in.
WEIGHTS = {
    "Inter-Regular": ("Regular", 400),
    "Inter-SemiBold": ("SemiBold", 600),
    "Inter-Bold": ("Bold", 700),
}


def single_substitutions(lookup):
    """The glyph mapping of a single-substitution lookup, looking through extension lookups."""
    mapping = {}
    for sub in lookup.SubTable:
        if lookup.LookupType == 7:
            if sub.ExtensionLookupType != 1:
                continue
            sub = sub.ExtSubTable
        elif lookup.LookupType != 1:
            continue
        mapping.update(sub.mapping)
    return mapping


def tnum_mapping(font):
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            mapping.update(single_substitutions(gsub.LookupList.Lookup[index]))
    return mapping


def rename(font, style):
    names = font["name"]
    full = f"{FAMILY} {style}"
    ps = f"{PS_FAMILY}-{style}"
    ribbi = "Bold" if style == "Bold" else "Regular"
    version = names.getDebugName(5) or ""
    for name_id, value in (
        (1, FAMILY),
        (2, ribbi),
        (3, f"{ps};{version}"),
        (4, full),
        (6, ps),
        (16, FAMILY),
        (17, style),
    ):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)
    # Drop names that would still call the modified face "Inter" (localised copies, trademark line).
    names.names = [
        n for n in names.names if n.nameID != 7 and not (n.nameID in (1, 4, 6, 16) and "Inter" in n.toUnicode())
    ]
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [ps]
        top = cff.topDictIndex[0]
        top.FamilyName = FAMILY
        top.FullName = full
        if hasattr(top, "Notice"):
            top.Notice = (top.Notice or "") + f" Modified: tabular default figures, renamed {FAMILY}."


def make(source, target, style):
    font = TTFont(source)
    mapping = tnum_mapping(font)
    cmap = font.getBestCmap()
    if not all(cmap.get(ord(digit)) in mapping for digit in "0123456789"):
        sys.exit(f"{source}: no tabular digits in its tnum feature")
    changed = 0
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
                changed += 1
    rename(font, style)
    font.save(target)
    return changed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir", type=pathlib.Path, help="folder with Inter-*.otf")
    parser.add_argument("out_dir", type=pathlib.Path)
    args = parser.parse_args()
    args.out_dir.mkdir(parents=True, exist_ok=True)
    for stem, (style, _weight) in WEIGHTS.items():
        source = args.source_dir / f"{stem}.otf"
        target = args.out_dir / f"{PS_FAMILY}-{style}.otf"
        changed = make(source, target, style)
        print(f"{target}: {changed} character map entries now point at tabular glyphs")


if __name__ == "__main__":
    main()
