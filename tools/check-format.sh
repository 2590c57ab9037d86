#!/usr/bin/env bash
# Fails when a C++ file git tracks (or would track) differs from what clang-format makes of it
# with the committed .clang-format. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no tracked *.cpp or *.h files found"
    exit 1
fi
if clang-format --dry-run --Werror -- "${files[@]}"; then
    echo "check-format: ${#files[@]} files formatted ($(clang-format --version))"
else
    echo "check-format: the files above differ from clang-format's output"
    exit 1
fi
