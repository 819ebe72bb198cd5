// The lab's rule as the program declares its parameters (describe's `parameters`): a rule is its
// parameters' values by name, its test of uniformity a choice among them (`predicate`), and each
// number belongs to every test or to one. No DOM.

// The parameters that make a rule of test `predicate` what it is: the choice of the test itself,
// every test's, and its own; the other tests' numbers change nothing in it.
export function parametersOf(parameters, predicate) {
    return parameters.filter((p) => p.test === null || p.test === predicate);
}
