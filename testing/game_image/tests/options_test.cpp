/*
 * Checks the option parsing of the image generator. One test reads a full command line and looks
 * at the fields it sets; the other feeds rows of bad arguments and compares the whole error text.
 * Both go through parse(), which turns a list of strings into the argc and argv that parse_options
 * takes.
 */
#include "../options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_image {
namespace {

int parse(std::vector<std::string> args, Options* out, std::string* error) {
  args.insert(args.begin(), "game_image_generator");
  // The pointers lead into the strings of args, so they are taken after the insert, which may move
  // them, and hold only until this function returns.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return parse_options(int(argv.size()), argv.data(), out, error);
}

TEST(GeneratorOptions, SeedAndDebugKeysSetTheSearch) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--seed", "7", "--debug", "iterations=1000,nodes=50,cool=0.9,start,list=7E:2000-20FF", "out.sfc",
                     "a/manifest", "b/manifest"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.tuning.seed, 7u);
  EXPECT_EQ(o.tuning.iterations, 1000);
  EXPECT_EQ(o.tuning.mip_nodes, 50);
  EXPECT_DOUBLE_EQ(o.tuning.cool, 0.9);
  EXPECT_TRUE(o.tuning.report_start);
  EXPECT_TRUE(o.list.holds(0x7E, 0x20FF));
  // The end of a range belongs to it: 20FF is held and 2100 is the first address outside.
  EXPECT_FALSE(o.list.holds(0x7E, 0x2100));
  EXPECT_FALSE(o.dump.given);
  EXPECT_EQ(o.out, "out.sfc");
  EXPECT_EQ(o.manifests, (std::vector<std::string>{"a/manifest", "b/manifest"}));
}

TEST(GeneratorOptions, WhatDoesNotReadIsNamed) {
  // An unknown key and a known key with a bad value give different texts. A range whose end lies
  // below its start, as 2100-2000, counts as a bad value.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } rows[] = {
      {{"--debug", "speed=3", "o", "m"}, "--debug: no key 'speed'"},
      {{"--debug", "nodes=many", "o", "m"}, "--debug: 'nodes=many' does not read"},
      {{"--debug", "bytes=1", "o", "m"}, "--debug: 'bytes=1' does not read"},
      {{"--debug", "dump=7E:2100-2000", "o", "m"}, "--debug: 'dump=7E:2100-2000' does not read"},
      {{"--debug", "cool=2", "o", "m"}, "--debug: 'cool=2' does not read"},
      {{"--seed", "-1", "o", "m"}, "--seed: '-1' is no number"},
      {{"--seed"}, "--seed needs a value"},
      {{"--fast", "1", "o", "m"}, "no option --fast"},
      {{"out.sfc"}, "usage: game_image_generator [--seed N] [--debug KEY[=VALUE],...] OUT.sfc MANIFEST..."},
  };
  for (const auto& row : rows) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(row.args, &o, &error)) << row.error;
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
}  // namespace game_image
