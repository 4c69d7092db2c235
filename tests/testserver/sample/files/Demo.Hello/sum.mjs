// The sum of a list of numbers; no list sums to 0.
export function sum(values) {
  let total = 0;
  for (const value of values ?? []) total += Number(value);
  return total;
}
