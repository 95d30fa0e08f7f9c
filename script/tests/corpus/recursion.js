function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
function gcd(a, b) { if (b == 0) return a; return gcd(b, a % b); }
function hanoi(n) { if (n == 0) return 0; return 2 * hanoi(n - 1) + 1; }
print(fib(20), " ", fact(10), " ", gcd(1071, 462), " ", hanoi(12));
