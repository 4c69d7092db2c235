export const answer = 41;
export default function inc(x) {
  return x + 1;
}
