// Parameter fuzz: extreme and random child values, one child at a time and all
// together, each followed by a stream operation, a look at the record that reached
// the audio library, and a segment of noise and silence through the effect.
#include <algorithm>
#include <cstring>

#include "audio.h"
#include "checks.h"
#include "trial.h"

namespace validate {
namespace {

// Seeded random values per child: more at higher levels.
std::size_t RandomValues(const Options& options) {
  // Up to strictness 5 this gives 4 values; at strictness 7 it gives 4 * 3 = 12.
  return static_cast<std::size_t>(4 * std::max(1, options.strictness - 4));
}
// Blocks of noise (and as many of silence) after each trial.
constexpr std::size_t kNoiseBlocks = 4;

// An absent child reads as 0, so the vector always has one entry per declared index.
std::vector<float> ChildValues(Krn_Channel& channel) {
  std::vector<float> values;
  for (int i = 0; i < channel.DeclaredChildCount(); ++i) {
    Krn_Channel* child = channel.GetChild(i);
    values.push_back(child ? static_cast<Krn_ValueChannel*>(child)->GetValue() : 0.0f);
  }
  return values;
}

// One trial: the stream operation on the stream of the trial's format, then a segment
// of audio through it. `trial` describes the values for messages.
void Try(const Subject& subject, Krn_Channel& channel, AudioRig& rig, std::size_t index, const std::string& trial,
         double* slowest) {
  // Trials cycle through the four formats: index 5 uses format 1 (44.1 kHz stereo).
  const std::size_t format = index % kFormatCount;
  BassStream& record = rig.Record(format);
  // The operation writes into the record of that format's stream, so its installation reaches the
  // stream played next.
  const Observed observed = subject.StreamOperation(channel, record);
  *slowest = std::max(*slowest, observed.seconds);
  RequireSoundOperation(subject, observed, rig.StreamAt(format), trial);
  // Each call plays the format's next segment, so the rig must hold at least as many segments per
  // format as trials that land on it.
  const std::string problem = rig.PlaySegment(format);
  Require(problem.empty(), trial + ": " + problem);
}

std::string Summary(std::size_t trials, double slowest) {
  return std::to_string(trials) + " trials clean; " + SlowestOperation(slowest);
}

}  // namespace

std::string CheckRecordOrder(Context& context) {
  const Subject& subject = context.subject;
  const std::optional<EffectKind>& kind = subject.Kind();
  // No kind, or a kind without a field layout, passes with a message.
  if (!kind || !kind->fields) return "installs no DirectX 8 effect: no record to check";
  // A mismatch between child and field counts is returned as a finding, not thrown as a failure.
  if (static_cast<std::size_t>(subject.ChildCount()) != kind->fields->field_count)
    return "declares " + std::to_string(subject.ChildCount()) + " children for a record of " +
           std::to_string(kind->fields->field_count) + " fields: not one child per field";
  Stream stream;
  Channel channel = subject.Create();
  // Settling leaves one installed record to start from, so the nudges below show only their own
  // effect.
  subject.Settle(*channel, stream.record);
  const std::size_t fields = kind->fields->field_count;
  for (int child = 0; child < subject.ChildCount(); ++child) {
    // The child's value before nudging is kept so it can be restored afterwards.
    const float base = ChildValues(*channel)[static_cast<std::size_t>(child)];
    bass_probe::ParametersCall records[2];
    float values[2];
    for (int step = 0; step < 2; ++step) {
      // Two successive nudges give two values and two installed records, which are compared field
      // by field.
      values[step] = subject.Nudge(*channel, child);
      channel->SetChildValue(child, values[step]);
      const Observed observed = subject.StreamOperation(*channel, stream.record);
      Require(observed.exception.empty(), "the stream operation let " + observed.exception + " escape");
      Require(observed.parameters.has_value(),
              "setting " + subject.ChildName(child) + " to " + Show(values[step]) + " installed no record");
      records[step] = *observed.parameters;
    }
    bool moved = false;
    for (std::size_t field = 0; field < fields; ++field) {
      // Fields are 4 bytes each, at offset 4 * field. For child 2 that is bytes 8 to 11. Equal
      // fields are skipped.
      if (std::memcmp(records[0].record.data() + 4 * field, records[1].record.data() + 4 * field, 4) == 0) continue;
      // Any field that differs must be the child's own; one stray field fails the check.
      Require(field == static_cast<std::size_t>(child),
              "setting " + subject.ChildName(child) + " from " + Show(values[0]) + " to " + Show(values[1]) +
                  " moved field " + std::to_string(field) + " of the record, not field " + std::to_string(child) +
                  ": the record's fields are not in the order of the children");
      moved = true;
    }
    // At least one field must have changed, or the child does not reach the record.
    Require(moved, "setting " + subject.ChildName(child) + " from " + Show(values[0]) + " to " + Show(values[1]) +
                       " left the record as it was");
    // Restoring and installing the base value means the next child starts from the settled record.
    channel->SetChildValue(child, base);
    subject.StreamOperation(*channel, stream.record);
  }
  return "each of the " + std::to_string(fields) + " children moves its own field of the record";
}

std::string CheckFuzzEach(Context& context) {
  const Subject& subject = context.subject;
  const int children = subject.ChildCount();
  std::vector<std::vector<float>> values;
  std::size_t trials = 0;
  for (int child = 0; child < children; ++child) {
    values.push_back(TrialValues(subject.Range(child), RandomValues(context.options), context.random));
    trials += values.back().size();
  }
  // Each format gets trials / 4 + 2 segments. For 30 trials that is 9, while the round-robin gives
  // any format at most 8 trials.
  AudioRig rig(trials / kFormatCount + 2, kNoiseBlocks, context.random);
  Channel channel = subject.Create();
  // Settling uses format 0's record. The base values read next are the instance's values before
  // any trial.
  subject.Settle(*channel, rig.Record(0));
  const std::vector<float> base = ChildValues(*channel);
  std::size_t index = 0;
  double slowest = 0.0;
  for (int child = 0; child < children; ++child) {
    for (const float value : values[static_cast<std::size_t>(child)]) {
      channel->SetChildValue(child, value);
      Try(subject, *channel, rig, index++, subject.ChildName(child) + " = " + Show(value), &slowest);
    }
    // Each child returns to its base value before the next child is fuzzed, so each trial varies
    // one child only.
    channel->SetChildValue(child, base[static_cast<std::size_t>(child)]);
  }
  return Summary(index, slowest);
}

std::string CheckFuzzAll(Context& context) {
  const Subject& subject = context.subject;
  const int children = subject.ChildCount();
  std::vector<std::vector<float>> values;
  for (int child = 0; child < children; ++child)
    values.push_back(TrialValues(subject.Range(child), RandomValues(context.options), context.random));
  // The count of trials is the first child's number of values; no children means no trials and an
  // empty summary count.
  const std::size_t trials = values.empty() ? 0 : values.front().size();
  AudioRig rig(trials / kFormatCount + 2, kNoiseBlocks, context.random);
  Channel channel = subject.Create();
  double slowest = 0.0;
  for (std::size_t trial = 0; trial < trials; ++trial) {
    std::string described = "every child at once:";
    for (int child = 0; child < children; ++child) {
      const float value = values[static_cast<std::size_t>(child)][trial];
      channel->SetChildValue(child, value);
      described += " " + Show(value);
    }
    // The trial index alone picks the format, so consecutive all-child trials rotate through the
    // four formats.
    Try(subject, *channel, rig, trial, described, &slowest);
  }
  return Summary(trials, slowest);
}

}  // namespace validate
