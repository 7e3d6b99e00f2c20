/*
 * Turns the composition into a GLPK integer program, solves it and reads the answer back. Gap
 * columns count instructions by length, combo columns say what those instructions take, and 0/1
 * columns pick a single gap's choice. Rows tie them together: a gap's bytes and a single's choice
 * are hard, while lists, classes and ranges may miss at a price through slack columns. The
 * objective is therefore the weighted sum of the misses. All columns and rows must be in place
 * before the solve, and values may be read only after it succeeds.
 */
#include "compose.h"

#include <glpk.h>

#include <cmath>
#include <map>

namespace game_image {

namespace {

// A sparse row of the program as it is built.
struct Row {
  std::vector<int> cols;
  std::vector<double> vals;
  void add(int c, double v) {
    cols.push_back(c);
    vals.push_back(v);
  }
};

// Owns the GLPK problem, which the destructor deletes; a copy would delete it twice, so copying is
// off.
class Program {
 public:
  Program() : lp_(glp_create_prob()) { glp_set_obj_dir(lp_, GLP_MIN); }
  ~Program() { glp_delete_prob(lp_); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Returns GLPK's column number, which starts at 1, so callers can use 0 for "no column". A
  // negative `hi` leaves the column unbounded above.
  int integer(double cost, double hi = -1) {
    const int c = glp_add_cols(lp_, 1);
    glp_set_col_kind(lp_, c, GLP_IV);
    // A double-bounded column needs two different bounds, so an upper bound of 0 has to be given
    // as a fixed column.
    if (hi >= 0) glp_set_col_bnds(lp_, c, hi > 0 ? GLP_DB : GLP_FX, 0, hi);
    else glp_set_col_bnds(lp_, c, GLP_LO, 0, 0);
    glp_set_obj_coef(lp_, c, cost);
    return c;
  }
  // sum = value, with a penalised slack either way where `slack` > 0 (its columns in `cols`).
  // With `ceiling`, sum <= value, the slack paying only for what lies above it.
  void equal(Row row, double value, double slack, std::pair<int, int>* cols = nullptr, bool ceiling = false) {
    if (slack > 0) {
      // The row reads sum + up - down = value. With value 5 and sum 3, up is 2 and costs twice
      // `slack`. Under a ceiling the row itself allows a smaller sum, so up is fixed at 0 and only
      // down is priced.
      const int up = integer(ceiling ? 0 : slack, ceiling ? 0 : -1), down = integer(slack);
      row.add(up, 1);
      row.add(down, -1);
      if (cols) *cols = {up, down};
    }
    const int r = glp_add_rows(lp_, 1);
    glp_set_row_bnds(lp_, r, ceiling ? GLP_UP : GLP_FX, value, value);
    // GLPK refuses a row that names the same column twice, so the merge is required.
    std::map<int, double> merged;  // a column named twice counts with both coefficients
    for (size_t i = 0; i < row.cols.size(); ++i) merged[row.cols[i]] += row.vals[i];
    // GLPK reads these arrays from index 1; element 0 is a filler.
    std::vector<int> ind(1, 0);
    std::vector<double> val(1, 0);
    for (auto [c, v] : merged) {
      ind.push_back(c);
      val.push_back(v);
    }
    glp_set_mat_row(lp_, r, int(ind.size()) - 1, ind.data(), val.data());
  }
  // Solves within a number of branch-and-bound nodes and no time limit, so that the same program
  // gives the same composition on any machine under any load. The nodes used in `*used`.
  bool solve(int nodes, int* used) {
    glp_iocp p;
    glp_init_iocp(&p);
    p.presolve = GLP_ON;
    p.msg_lev = GLP_MSG_OFF;
    p.fp_heur = GLP_ON;
    struct Bound {
      int limit, total;
    } bound{nodes, 0};
    // Counts every node created so far, including those already dropped, and ends the search once
    // the limit is passed.
    p.cb_func = [](glp_tree* tree, void* info) {
      Bound& b = *static_cast<Bound*>(info);
      int active = 0, current = 0;
      glp_ios_tree_size(tree, &active, &current, &b.total);
      if (b.total > b.limit) glp_ios_terminate(tree);
    };
    p.cb_info = &bound;
    const int rc = glp_intopt(lp_, &p);
    const int st = glp_mip_status(lp_);
    *used = bound.total;
    // GLP_ESTOP is the callback's stop; a feasible solution found before it is still accepted,
    // though not proven best.
    return (rc == 0 || rc == GLP_ESTOP) && (st == GLP_OPT || st == GLP_FEAS);
  }
  // The solver works in floating point, so 2.9999999 has to be read as 3, not cut to 2.
  int value(int c) const { return int(std::lround(glp_mip_col_val(lp_, c))); }
  double objective() const { return glp_mip_obj_val(lp_); }

 private:
  glp_prob* lp_;
};

// Whether instructions of the gap's lengths can fill its bytes exactly.
bool fillable(const ComposeGap& g) {
  // can[b] says whether lengths add up to b. With lengths 2 and 3, 1 byte fails, while 5 works
  // because can[3] holds and 2 more bytes fit.
  std::vector<bool> can(size_t(g.bytes) + 1, false);
  can[0] = true;
  for (int b = 1; b <= g.bytes; ++b)
    for (int l = 1; l <= 4 && !can[size_t(b)]; ++l)
      can[size_t(b)] = l <= b && (g.lengths & (1u << l)) && can[size_t(b - l)];
  return can[size_t(g.bytes)];
}

}  // namespace

int compose(const std::vector<ComposeGap>& gaps, const std::vector<int>& items,
            const std::vector<ComposeCombo>& combos, const std::vector<ComposeSingle>& singles,
            const std::vector<ComposeScope>& scopes, int node_limit, Composition* out, const std::vector<bool>& at_most) {
  glp_term_out(GLP_OFF);
  Program p;
  std::vector<std::array<int, 5>> x(gaps.size(), {0, 0, 0, 0, 0});
  std::map<std::pair<int, int>, Row> classes;  // (kind, length): its slots less its instructions
  for (size_t i = 0; i < gaps.size(); ++i) {
    // The byte row has no slack, so one such gap would leave the whole program without a solution.
    // Its columns stay 0.
    if (!fillable(gaps[i])) continue;  // left to the fill, which says so
    Row bytes;
    for (int l = 1; l <= 4; ++l) {
      if (!(gaps[i].lengths & (1u << l))) continue;
      x[i][size_t(l)] = p.integer(0, gaps[i].bytes / l);
      bytes.add(x[i][size_t(l)], l);
      classes[{gaps[i].kind, l}].add(x[i][size_t(l)], 1);
    }
    p.equal(bytes, gaps[i].bytes, 0);
  }
  std::vector<Row> lists(items.size());
  std::vector<int> y(combos.size());
  for (size_t k = 0; k < combos.size(); ++k) {
    y[k] = p.integer(0);
    // Each combo instruction uses up one slot of its kind and length, so the class row balances at
    // 0.
    classes[{combos[k].kind, combos[k].length}].add(y[k], -1);
    for (auto [t, n] : combos[k].takes) lists[size_t(t)].add(y[k], n);
  }
  std::vector<std::vector<int>> z(singles.size());
  for (size_t g = 0; g < singles.size(); ++g) {
    Row one;
    for (const auto& choice : singles[g].choices) {
      const int col = p.integer(0, 1);
      z[g].push_back(col);
      one.add(col, 1);
      for (auto [t, n] : choice) lists[size_t(t)].add(col, n);
    }
    // Exactly one choice is taken. A single gap with no choices would make the row 0 = 1 and the
    // solve fail.
    p.equal(one, 1, 0);
  }
  std::vector<std::pair<int, int>> list_slack(items.size()), scope_slack(scopes.size());
  for (size_t t = 0; t < items.size(); ++t)
    p.equal(lists[t], items[t], 1, &list_slack[t], t < at_most.size() && at_most[t]);
  std::map<std::pair<int, int>, std::pair<int, int>> class_slack;
  for (auto& [key, row] : classes) p.equal(row, 0, 1, &class_slack[key]);
  for (size_t k = 0; k < scopes.size(); ++k) {
    Row row;
    for (int i : scopes[k].gaps)
      for (int l = 1; l <= 4; ++l)
        if (x[size_t(i)][size_t(l)]) row.add(x[size_t(i)][size_t(l)], 1);
    // A range's miss costs 2 against 1 for a list or class.
    p.equal(row, scopes[k].want, 2, &scope_slack[k]);
  }
  // On failure only `nodes` has been written.
  if (!p.solve(node_limit, &out->nodes)) return 0;
  out->counts.assign(gaps.size(), {0, 0, 0, 0, 0});
  for (size_t i = 0; i < gaps.size(); ++i)
    for (int l = 1; l <= 4; ++l)
      if (x[i][size_t(l)]) out->counts[i][size_t(l)] = p.value(x[i][size_t(l)]);
  out->combos.assign(combos.size(), 0);
  for (size_t k = 0; k < combos.size(); ++k) out->combos[k] = p.value(y[k]);
  out->chosen.assign(singles.size(), 0);
  for (size_t g = 0; g < singles.size(); ++g)
    for (size_t k = 0; k < z[g].size(); ++k)
      if (p.value(z[g][k])) out->chosen[g] = int(k);
  out->misses = std::lround(p.objective());
  // Gives stated less found, so the lists below store it negated: 5 stated and 7 placed gives down
  // 2, off -2, reported as +2. A list under its ceiling has no slack and is not reported.
  auto off = [&](std::pair<int, int> cols) { return p.value(cols.first) - p.value(cols.second); };
  out->list_off.clear();
  for (size_t t = 0; t < items.size(); ++t)
    if (int d = off(list_slack[t])) out->list_off.push_back({int(t), -d});
  out->scope_off.clear();
  for (size_t k = 0; k < scopes.size(); ++k)
    if (int d = off(scope_slack[k])) out->scope_off.push_back({int(k), -d});
  out->class_off.clear();
  for (auto& [key, cols] : class_slack)
    if (int d = off(cols)) out->class_off.push_back({key.first * 8 + key.second, -d});
  return 1;
}

}  // namespace game_image
