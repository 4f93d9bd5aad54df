#!/usr/bin/env bash
# How the demo's sample media were made (once; the files are in the repository).
# Needs ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/site/media"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=320x180:rate=25:duration=6" \
    -f lavfi -i "sine=frequency=440:duration=6" -c:v libx264 -profile:v baseline -pix_fmt yuv420p \
    -b:v 250k -c:a aac -b:a 48k -movflags +faststart sample.mp4
ffmpeg -hide_banner -loglevel error -y -i sample.mp4 -c:v libvpx-vp9 -b:v 200k -c:a libopus -b:a 48k sample.webm
mkdir -p hls
ffmpeg -hide_banner -loglevel error -y -i sample.mp4 -c copy -f hls -hls_time 2 -hls_playlist_type vod \
    -hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 -hls_segment_filename 'hls/seg%d.m4s' hls/sample.m3u8
