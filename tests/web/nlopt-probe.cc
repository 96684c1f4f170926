// NLopt's algorithms of the optimiser (BOBYQA, COBYLA, Sbplx, and the
// augmented Lagrangian over BOBYQA and Sbplx) on one small problem: the
// Rosenbrock valley in three variables inside a box, held outside a disc and
// below a plane, each run from the same start with the same tolerances. It
// prints every run's answer, its value and its evaluation count as hex
// floats: built natively against Debian's libnlopt and for WebAssembly
// against the page's, the two must print the same bytes.
#include <cmath>
#include <cstdio>
#include <nlopt.hpp>
#include <vector>

namespace {

int g_calls = 0;

double Rosenbrock(unsigned n, const double* x, double*, void*) {
  ++g_calls;
  double f = 0;
  for (unsigned k = 0; k + 1 < n; ++k) {
    const double a = x[k + 1] - x[k] * x[k];
    const double b = 1 - x[k];
    f += 100 * a * a + b * b;
  }
  return f + 0.01 * x[0] * x[1] * x[2];
}

// Outside the disc of radius 0.4 about (1, 1) in the first two variables,
// and x0 + x1 + x2 at most 2.6: both binding at the answer.
void Constraints(unsigned m, double* c, unsigned, const double* x, double*, void*) {
  const double dx = x[0] - 1, dy = x[1] - 1;
  c[0] = 0.16 - (dx * dx + dy * dy);
  if (m > 1) c[1] = x[0] + x[1] + x[2] - 2.6;
}

void Print(const char* name, nlopt::opt& opt) {
  std::vector<double> x{-0.5, 1.5, 0.25};
  double f = 0;
  g_calls = 0;
  int code = 0;
  try {
    code = static_cast<int>(opt.optimize(x, f));
  } catch (const std::exception& e) {
    code = -100;
  }
  std::printf("%s code %d calls %d f %a x", name, code, g_calls, f);
  for (double v : x) std::printf(" %a", v);
  std::printf("\n");
}

void Box(nlopt::opt& o) {
  o.set_lower_bounds(std::vector<double>(3, -2.0));
  o.set_upper_bounds(std::vector<double>(3, 2.0));
  o.set_xtol_rel(1e-9);
  o.set_initial_step(0.1);
}

}  // namespace

int main() {
  for (nlopt::algorithm a : {nlopt::LN_BOBYQA, nlopt::LN_COBYLA, nlopt::LN_SBPLX}) {
    nlopt::opt opt(a, 3);
    Box(opt);
    opt.set_maxeval(3000);
    opt.set_min_objective(Rosenbrock, nullptr);
    if (a == nlopt::LN_COBYLA) opt.add_inequality_mconstraint(Constraints, nullptr, {1e-8, 1e-8});
    Print(opt.get_algorithm_name(), opt);
  }
  for (nlopt::algorithm local : {nlopt::LN_BOBYQA, nlopt::LN_SBPLX, nlopt::LN_COBYLA}) {
    nlopt::opt opt(nlopt::AUGLAG, 3);
    nlopt::opt sub(local, 3);
    Box(opt);
    Box(sub);
    sub.set_ftol_abs(1e-10);
    sub.set_maxeval(400);
    opt.set_local_optimizer(sub);
    opt.set_maxeval(4000);
    opt.set_min_objective(Rosenbrock, nullptr);
    opt.add_inequality_mconstraint(Constraints, nullptr, {1e-8, 1e-8});
    std::printf("AUGLAG over ");
    Print(sub.get_algorithm_name(), opt);
  }
  return 0;
}
