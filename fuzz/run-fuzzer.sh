#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzzer, kept corpus, scratch folder, seconds, longest input.
# The kept corpus is only read; new inputs and any crash go to the scratch folder.
set -euo pipefail
fuzzer=$1 corpus=$2 scratch=$3 seconds=$4 max_len=$5
rm -rf "$scratch"
mkdir -p "$scratch/new" "$scratch/artifacts"
exec "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
  -artifact_prefix="$scratch/artifacts/" "$scratch/new" "$corpus"
