#!/usr/bin/env bash
# make_sounds.sh OUTDIR: makes the demo's sounds with sox and oggenc into OUTDIR:
#   menu/        three sound effects (move.wav, decide.wav, back.wav; 16-bit mono) and the
#                title music, an intro of 2 s (intro.ogg) that leads into a loop of 8 s (loop.ogg)
#   duel/se/     the duel's effects: a strike's swish, a hit, a shot and the chime at the end
#   duel/stage/arena/loop.ogg   the duel's music, a loop of 8 s
#   yard/se/     the yard's effects: a jump, a shot, a hit on the target and the target leaving
#   yard/sys/loop.ogg           the yard's music, a loop of 8 s
# The music is at 120 beats a minute, four bars of one chord each with a soft pad, plucked
# arpeggios in eighths and a bass on the beats: the title in F major (the intro climbs over C,
# the loop walks F, Dm, B-flat and C), the duel in A minor (Am, F, G, E), the yard in C major
# (C, Am, F, G).
# sox runs in repeatable mode and oggenc with fixed stream serials, so every build makes the
# same files. The music peaks at -8 dBFS and the effects below -6 dBFS, so an effect over the
# music never clips.
set -euo pipefail
out="$1/menu"
duel="$1/duel/se"
yard="$1/yard/se"
mkdir -p "$out" "$duel" "$yard" "$1/duel/stage/arena" "$1/yard/sys"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
# Every sox call runs in repeatable mode, so its dither noise is the same in every build.
sx() { sox -R "$@"; }
sox_new() { sx -n -r "$rate" -c 1 -b 16 "$@"; }
# The frequency of a MIDI note number.
hz() { awk -v n="$1" 'BEGIN { printf "%.3f", 440 * 2 ^ ((n - 69) / 12) }'; }

# --- sound effects -------------------------------------------------------------------------
sox_new "$out/move.wav" synth 0.07 sine "$(hz 84)" fade 0 0.07 0.05 gain -10
sox_new "$work/d1.wav" synth 0.09 sine "$(hz 81)" fade 0 0.09 0.02 gain -9
sox_new "$work/d2.wav" synth 0.30 pluck "$(hz 88)" fade 0 0.30 0.25 gain -7
sx "$work/d1.wav" "$work/d2.wav" "$out/decide.wav"
sox_new "$out/back.wav" synth 0.16 square "$(hz 76)-$(hz 64)" fade 0 0.16 0.10 gain -16

sox_new "$duel/strike.wav" synth 0.14 pinknoise band 1800 1200 fade 0.02 0.14 0.10 gain -3
sox_new "$work/thump.wav" synth 0.18 sine 140-55 fade 0 0.18 0.12 gain -7
sox_new "$work/crack.wav" synth 0.06 whitenoise fade 0 0.06 0.05 gain -16
sx -m "$work/thump.wav" "$work/crack.wav" "$duel/hit.wav"
# shot FILE: a falling square tone, the shot of both the duel and the yard.
shot() { sox_new "$1" synth 0.22 square "$(hz 91)-$(hz 67)" fade 0 0.22 0.15 gain -17; }
shot "$duel/shot.wav"
for n in 69 73 76 81; do
    sox_new "$work/chime-$n.wav" synth 1.4 pluck "$(hz "$n")" fade 0 1.4 1.0 gain -12
done
sx -m "$work"/chime-*.wav "$duel/finish.wav" gain -n -7

sox_new "$yard/jump.wav" synth 0.16 sine "$(hz 64)-$(hz 79)" fade 0 0.16 0.08 gain -9
shot "$yard/shot.wav"
sox_new "$yard/target_hit.wav" synth 0.25 pluck "$(hz 93)" fade 0 0.25 0.2 gain -8
sox_new "$work/leave-1.wav" synth 0.12 pluck "$(hz 84)" fade 0 0.12 0.05 gain -9
sox_new "$work/leave-2.wav" synth 0.12 pluck "$(hz 79)" fade 0 0.12 0.05 gain -9
sox_new "$work/leave-3.wav" synth 0.40 pluck "$(hz 72)" fade 0 0.40 0.30 gain -9
sx "$work/leave-1.wav" "$work/leave-2.wav" "$work/leave-3.wav" "$yard/target_leave.wav"

# --- music ---------------------------------------------------------------------------------
eighth=0.25
# note FILE MIDI DURATION: one plucked note that rings for its whole length.
note() { sox_new "$1" synth "$3" pluck "$(hz "$2")" fade 0 "$3" 0.05 gain -6; }
# pad FILE DURATION MIDI...: a soft sustained chord of sine tones with a slow swell.
pad() {
    local file=$1 length=$2
    shift 2
    local parts=()
    for n in "$@"; do
        sox_new "$work/pad-$n.wav" synth "$length" sine "$(hz "$n")" tremolo 3 20
        parts+=("$work/pad-$n.wav")
    done
    sx -m "${parts[@]}" "$file" fade 0.15 "$length" 0.15 gain -14
}
# bass FILE MIDI: four beats of a triangle-wave root note.
bass() {
    local beats=()
    for i in 1 2 3 4; do
        sox_new "$work/bass-$i.wav" synth 0.5 triangle "$(hz "$2")" fade 0 0.5 0.2 gain -9
        beats+=("$work/bass-$i.wav")
    done
    sx "${beats[@]}" "$1"
}
# sequence FILE MIDI...: plucked eighths one after another.
sequence() {
    local file=$1 i=0 parts=()
    shift
    for n in "$@"; do
        note "$work/seq-$i.wav" "$n" "$eighth"
        parts+=("$work/seq-$i.wav")
        i=$((i + 1))
    done
    sx "${parts[@]}" "$file"
}
# bar FILE ROOT THIRD FIFTH: pad, bass and the arpeggio up and down over one chord.
bar() {
    local file=$1 r=$2 t=$3 f=$4
    pad "$work/bar-pad.wav" 2 "$r" "$t" "$f"
    bass "$work/bar-bass.wav" $((r - 12))
    sequence "$work/bar-arp.wav" $((r + 12)) $((t + 12)) $((f + 12)) $((r + 24)) \
        $((t + 24)) $((r + 24)) $((f + 12)) $((t + 12))
    sx -m -v 1 "$work/bar-pad.wav" -v 1 "$work/bar-bass.wav" -v 1 "$work/bar-arp.wav" "$file"
}
# Both music files share one format (44.1 kHz stereo), as the stream joins them.
to_ogg() { oggenc -Q -q 3 -s "$3" -o "$2" "$1"; }

pad "$work/intro-pad.wav" 2 48 52 55
sequence "$work/intro-arp.wav" 60 64 67 70 72 76 79 84
sx -m "$work/intro-pad.wav" "$work/intro-arp.wav" -c 2 "$work/intro.wav" gain -n -8
to_ogg "$work/intro.wav" "$out/intro.ogg" 1

# loop FILE SERIAL CHORD...: a loop of one bar for each chord ("root third fifth"), as ogg.
loop() {
    local file=$1 serial=$2 bars=()
    shift 2
    for chord in "$@"; do
        local part="$work/bar${#bars[@]}.wav"
        # shellcheck disable=SC2086 # the chord is three numbers
        bar "$part" $chord
        bars+=("$part")
    done
    sx "${bars[@]}" -c 2 "$work/loop.wav" gain -n -8
    to_ogg "$work/loop.wav" "$file" "$serial"
}

loop "$out/loop.ogg" 2 "53 57 60" "50 53 57" "46 50 53" "48 52 55"
loop "$1/duel/stage/arena/loop.ogg" 3 "45 48 52" "41 45 48" "43 47 50" "40 44 47"
loop "$1/yard/sys/loop.ogg" 4 "48 52 55" "45 48 52" "41 45 48" "43 47 50"
