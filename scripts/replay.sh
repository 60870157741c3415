#!/usr/bin/env bash
# The main job: replays a recording through the module as a host does and
# writes a contact sheet of what the host got.
#
#   scripts/replay.sh                    sample recording (written once to
#                                        out/sample-recording), every camera;
#                                        sheets in out/sheets/CAMERA.png
#   scripts/replay.sh ROOT CAMERA [...]  your recording, one camera; the sheet
#                                        goes to out/sheets/PATH/CAMERA.png,
#                                        PATH being the recording's full
#                                        path; further arguments go to
#                                        `folderfeed replay`
#
# Installs what building and running need (scripts/install-deps.sh) and
# builds the module and the program first.
set -euo pipefail
# Paths on the command line are the caller's, taken from where the script
# was started; the build and out/ are the project's.
caller=$PWD
cd "$(dirname "$0")/.."
project=$PWD

if [ $# -eq 1 ]; then
    echo "usage: scripts/replay.sh [ROOT CAMERA [folderfeed replay options]]" >&2
    exit 2
fi

scripts/install-deps.sh
cmake --preset default >/dev/null
# A dry run tells whether there is anything to build. The first build takes
# a minute or more, so it shows its progress; an up-to-date one says nothing.
plan=$(cmake --build --preset default --target folderfeed -- -n)
if [[ "${plan}" != *"no work to do"* ]]; then
    echo "== building the module and folderfeed in build/default" >&2
    cmake --build --preset default --target folderfeed
fi

folderfeed=build/default/BaseModules/Kelvra_FolderFeed/folderfeed

if [ $# -ge 2 ]; then
    root=$1
    camera=$2
    shift 2
    # The sheets of a recording go under its full path, so that replaying one
    # recording never overwrites the sheets of another, the sample's and
    # those of a recording of the same name elsewhere included.
    name=$(cd "${caller}" && realpath -m -- "${root}")
    name=${name#/}
    [ -n "${name}" ] || name=root
    ownSheet=1
    for argument in "$@"; do
        case "${argument}" in
        --sheet | --sheet=*) ownSheet=0 ;; # the caller chose where it goes
        esac
    done
    sheet=()
    if [ ${ownSheet} -eq 1 ]; then
        # The program makes the folder, and leaves none behind when the
        # replay fails before it writes the sheet (a misspelt camera).
        sheet=(--sheet "${project}/out/sheets/${name}/${camera}.png")
    fi
    cd "${caller}"
    exec "${project}/${folderfeed}" replay "${root}" --camera "${camera}" "${sheet[@]}" "$@"
fi

sample=out/sample-recording
# The program writes a recording whole or not at all.
[ -d "${sample}" ] || "${folderfeed}" sample "${sample}"
mkdir -p out/sheets
for camera in camera1 camera2 camera3P camera3N; do
    echo "== ${camera}"
    "${folderfeed}" replay "${sample}" --camera "${camera}" --sheet "out/sheets/${camera}.png"
done
