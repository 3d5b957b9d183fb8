#!/usr/bin/python3
"""Reads a web font kit the way an independent reader would and prints one
JSON object: the source's cmap, and for every font file the manifest names,
the code points its own cmap maps (fontTools, so that our reader does not
check itself).
  kit_facts.py KIT_DIR SOURCE [FACE_INDEX]"""
import glob
import json
import os
import sys

from fontTools.ttLib import TTFont

kit, source = sys.argv[1], sys.argv[2]
face = int(sys.argv[3]) if len(sys.argv) > 3 else -1
# The folder's one kit: its manifest is named after its CSS.
(manifest_path,) = glob.glob(os.path.join(kit, "*.glyphkiln-kit.json"))
manifest = json.load(open(manifest_path, encoding="utf-8"))
facts = {"source": sorted(TTFont(source, fontNumber=face, lazy=True).getBestCmap()), "files": {}}
for face_entry in manifest["faces"]:
    for slice_entry in face_entry["slices"]:
        for entry in slice_entry["files"]:
            font = TTFont(os.path.join(kit, entry["path"]), lazy=True)
            facts["files"][entry["path"]] = sorted(font.getBestCmap())
print(json.dumps(facts))
