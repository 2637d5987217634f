#!/usr/bin/env bash
# Checks that includes run in the direction of the layers: every #include "folder/..." of a
# source outside tests/, bench/ and fuzz/ must name a folder its row allows, and no *Local.h or
# *_Private.h may be included from outside its own folder. The subfolders of renderer/ and game/
# are their insides: other folders include only the headers at their root. Prints each offence;
# fails on any.
#
# One row per top folder: the folder, then what its sources may include. A folder name allows
# that folder's headers (other folders' private headers never); folder/File.h allows only that
# header. A new subsystem adds its row here.
LAYERS=(
  "core       core"
  "framework  core framework renderer collision sound ui session tools game/Game.h"
  "system     core framework system renderer collision sound ui session tools game/Game.h"
  "renderer   core framework renderer collision sound ui session tools game/Game.h"
  "collision  core framework collision renderer sound ui session tools game/Game.h"
  "sound      core framework sound renderer collision ui session tools game"
  "ui         core framework ui renderer collision sound session tools game"
  "game       core framework game renderer collision sound ui session tools"
  "session    core framework session renderer collision sound ui game tools"
  "tools      core framework tools renderer collision sound ui game session"
)
# Folders whose sources may include anything of ours.
FREE_FOLDERS="tests bench fuzz"
# Top folders whose public face is the headers at their root: a header in one of their
# subfolders is included only from inside the top folder, and their private headers are shared
# by all their subfolders.
FACED_FOLDERS="renderer game ui"
# The headers inside a faced folder's subfolders that another folder may still include: the
# folder, then the headers.
INSIDE_EXPORTS=(
  # models made from render models read their triangles
  "collision  renderer/shadows/TriSurf.h"
  # anims are matched against the skeletons of skinned models and read their numbers as models
  # do; the smoke writes its model's triangles
  "game  renderer/models/ModelMD5.h renderer/models/ModelNumbers.h renderer/shadows/TriSurf.h"
  # the model importers fill the scenes the static model builds from, and give it its readers; the
  # video encoder loads pictures with the image reader and frees them on the renderer's heap; the
  # render-bump tools read triangle surfaces and write their maps; the model converters fill and
  # write the converted records and build OBJ and static meshes; the map compiler fills and
  # derives render-world lights of its own, builds the world's triangle surfaces and has the
  # renderer's shadow optimiser prebuild its lights' shadow volumes (it runs inside
  # the executable beside the renderer, so a private header exported here is allowed too); the AAS
  # compiler fills and writes navigation files
  "tools  renderer/models/ModelScene.h renderer/models/ModelBuild.h renderer/images/ImageFiles.h renderer/world/RenderCommon.h renderer/shadows/TriSurf.h renderer/images/ImageProcess.h renderer/images/ImageWrite.h renderer/models/MD5Converted.h renderer/models/ModelObj.h renderer/models/ModelBuildConvert.h renderer/world/RenderWorldLocal.h renderer/world/LightFrontEnd.h renderer/models/ModelCollada.h renderer/models/ModelNumbers.h renderer/shadows/ShadowOptimize.h game/ai/AASFile.h game/ai/AASFileLocal.h game/ai/AASSettings.h"
)

set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
for row in "${LAYERS[@]}"; do
  read -r folder rest <<< "$row"
  allowed[$folder]=" $rest "
done
known=" ${!allowed[*]} $FREE_FOLDERS "
declare -A exported
for row in "${INSIDE_EXPORTS[@]}"; do
  read -r folder rest <<< "$row"
  exported[$folder]=" $rest "
done

failures=0
report() {
  echo "check-layers: $1"
  failures=$((failures + 1))
}

while IFS= read -r file; do
  [ -f "$file" ] || continue
  top=${file%%/*}
  [ "$top" = "$file" ] && continue
  case " $FREE_FOLDERS " in *" $top "*) continue ;; esac
  if [ -z "${allowed[$top]+set}" ]; then
    report "$file: the folder $top/ has no row in scripts/check-layers.sh"
    continue
  fi
  dir=${file%/*}
  while IFS= read -r line; do
    number=${line%%:*}
    header=${line#*\"}
    header=${header%%\"*}
    headerTop=${header%%/*}
    [ "$headerTop" = "$header" ] && continue
    case "$known" in *" $headerTop "*) ;; *) continue ;; esac
    case "${allowed[$top]}" in
      *" $headerTop "* | *" $header "*) ;;
      *) report "$file:$number: $top/ may not include $header" ;;
    esac
    faced=0
    case " $FACED_FOLDERS " in *" $headerTop "*) faced=1 ;; esac
    inner=${header#*/}
    if [ "$faced" -eq 1 ] && [ "$top" != "$headerTop" ] && [ "${inner#*/}" != "$inner" ]; then
      case "${exported[$top]:- }" in
        *" $header "*) ;;
        *) report "$file:$number: $header is inside $headerTop/; include its root headers" ;;
      esac
    fi
    case "$header" in
      *Local.h | *_Private.h)
        if [ "$faced" -eq 1 ]; then
          case "${exported[$top]:- }" in *" $header "*) continue ;; esac
          if [ "$top" != "$headerTop" ]; then
            report "$file:$number: $header is private to $headerTop/"
          fi
        elif [ "${header%/*}" != "$dir" ]; then
          report "$file:$number: $header is private to ${header%/*}/"
        fi
        ;;
    esac
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard '*.h' '*.cpp' '*.c' '*.inl')

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) against the layers"
  exit 1
fi
echo "check-layers: includes follow the layers"
