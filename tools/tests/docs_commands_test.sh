#!/bin/sh
# End-to-end check of the document and table commands:
#   docs_commands_test.sh <doc_json> <fld_pack> <work folder>
set -eu
doc_json=$1
fld_pack=$2
work=$3
mkdir -p "$work"
cd "$work"

printf '{"name":"x","list":[1,-2,0.5,true,null],"nested":{"k":"v"}}' > in.json
"$doc_json" encode --keys in.json out.doc
dumped=$("$doc_json" dump out.doc)
expected='{"name":"x","list":[1,-2,0.5,true,null],"nested":{"k":"v"}}'
[ "$dumped" = "$expected" ] || { echo "dump: $dumped"; exit 1; }
if "$doc_json" encode bad.json out2.doc 2>/dev/null; then echo "missing input accepted"; exit 1; fi

printf 'abcdefghijkl' > records.bin
"$fld_pack" --fld1 --record-size 4 records.bin table.dat
header=$(od -An -tx1 -N16 table.dat | tr -d ' \n')
[ "$header" = "464c44311c0000000400000003000000" ] || { echo "header: $header"; exit 1; }
if "$fld_pack" --fld0 --record-size 5 records.bin bad.dat 2>/dev/null; then
  echo "partial record accepted"; exit 1
fi
echo ok
