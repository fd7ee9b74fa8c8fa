#!/bin/sh
# Speaks the sample voices of speaker "Fa" once and writes them as Ogg Vorbis
# into content/pack/voice. The files are committed; the build never runs
# this. Needs espeak-ng and vorbis-tools (oggenc).
set -eu
here=$(dirname "$0")
out="$here/../pack/voice"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while read -r name line; do
  case "$name" in ''|'#'*) continue ;; esac
  espeak-ng -v ja+f3 -s 150 -w "$tmp/$name.wav" "$line"
  oggenc -Q -q 2 --resample 22050 -o "$out/$name.ogg" "$tmp/$name.wav"
done < "$here/voice_lines.txt"
