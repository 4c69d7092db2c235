declare class Library {
  constructor( libpath: string );
  // types: bool, signed char, unsigned char, short, unsigned short, int, unsigned int, int64, unsigned int64, long, unsigned long, float, double, long double,
  //        bool*, signed char*, unsigned char*, short*, unsigned short*, int*, unsigned int*, int64*, unsigned int64*, long*, unsigned long*, float*, double*, long double*,
  //        char, char*, const char*, wchar_t, wchar_t*, const wchar_t*, char16_t, char16_t*, const char16_t*,
  //        void, void*, IUnknown*, IUnknown**, const IUnknown*, IDispatch*, IDispatch**, const IDispatch*, variant*
  // array types: int[], bool[], IUnknown*[], char[], char*[], etc
  // example: library function 'stdcall void someFunction(int, const char*);'
  //          is obtained calling getMethod( 'someFunction', 'stdcall', 'void', 'int', 'const char*' );
  getMethod( name: string, callingConvention?: string | 'stdcall' | 'cdecl'  | 'safecall' | 'pascal' | 'register', resultType?: string, ...argTypes: string[] ): ((...args: any[])=> any);
}

