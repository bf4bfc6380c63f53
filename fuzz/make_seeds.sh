#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (committed in corpus/; run again by hand only
# when a file format changes): projects saved by vorlix-fx itself, each channel's own
# blocks cut from them, and tiny audio files made by SoX.
#   bash fuzz/make_seeds.sh [BUILD_DIR]   (a normal build with vorlix-fx, default build)
set -euo pipefail
cd "$(dirname "$0")"
fx=../${1:-build}/bin/vorlix-fx
projects=corpus/projects channels=corpus/channels audio=corpus/audio
rm -rf "$projects" "$channels" "$audio"
mkdir -p "$projects" "$channels" "$audio"

# One project per effect, each with settings of its own.
declare -A single=(
  [reverb]="reverb:gain=-3,mix=-6,time=2500,hfratio=0.5"
  [compressor]="compressor:gain=6,attack=0.5,release=300,threshold=-30,ratio=8,predelay=2"
  [chorus]="chorus:mix=60,depth=40,feedback=-20,frequency=3,waveform=0,delay=10,phase=4"
  [flanger]="flanger:mix=40,depth=80,feedback=50,frequency=0.5,waveform=1,delay=2,phase=1"
  [echo]="echo:mix=40,feedback=30,left=250,right=333,pan=1"
  [gargle]="gargle:rate=300,shape=1"
  [distortion]="distortion:gain=-12,edge=50,center=1200,bandwidth=900,lowpass=5000"
  [parameq]="parameq:center=1000,bandwidth=6,gain=-9"
  [eax]="eax:concerthall"
)
# A project of one effect is the file header (8 bytes), the chain header block
# (8 + 12) and the effect's type block (8 + 36), then the channel's own blocks.
for name in "${!single[@]}"; do
  "$fx" save "$projects/$name.vrlx" --fx "${single[$name]}"
  tail -c +73 "$projects/$name.vrlx" >"$channels/$name.blocks"
done
"$fx" save "$projects/chain.vrlx" --fx echo:mix=30 --fx compressor --fx eax:cave \
  --at 0.5 echo:left=100 --at 1.25 eax:environment=3 --at 2 compressor:ratio=20

# Audio: a few dozen frames of a tone in each format and sample type the host reads,
# and two it refuses (three channels; a rate below 8 kHz).
tone() { sox -n -r "$1" -c "$2" "${@:4}" "$audio/$3" synth 0.004 sine 440 sine 660; }
tone 8000 1 s16-mono.wav -b 16 -e signed-integer
tone 44100 2 f32-stereo.wav -b 32 -e floating-point
tone 48000 2 s24-stereo.wav -b 24 -e signed-integer
tone 11025 1 u8-mono.wav -b 8 -e unsigned-integer
tone 22050 2 s16-stereo.flac -b 16
tone 16000 1 s16-mono.aiff -b 16
tone 8000 1 mono.ogg -C -1
tone 8000 3 s16-three-channels.wav -b 16 -e signed-integer
tone 4000 1 s16-slow.wav -b 16 -e signed-integer
ls -l "$projects" "$channels" "$audio"
